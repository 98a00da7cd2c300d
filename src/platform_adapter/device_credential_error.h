// Failure of the device credential file or of its data protection.
#pragma once

#include <stdexcept>
#include <string>

class DeviceCredentialError : public std::runtime_error {
public:
    explicit DeviceCredentialError(const std::string &what) : std::runtime_error(what) {}
};
