/*
 * Carries the reason why a file could not be handed off.
 */
#pragma once

#include <stdexcept>
#include <string>

class FileHandOffException : public std::runtime_error {
public:
    explicit FileHandOffException(const std::string &what) : std::runtime_error(what) {}
};
