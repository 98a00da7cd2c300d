// Failure of the protected store. Its text names the key and the store's reason, never a value.
#pragma once

#include <stdexcept>
#include <string>

class SecureStoreError : public std::runtime_error {
public:
    explicit SecureStoreError(const std::string &what) : std::runtime_error(what) {}
};

// The store gave no answer in time. Nothing is known about the value, which may well be
// there: a caller must not take it for missing.
class SecureStoreUnavailable : public SecureStoreError {
public:
    using SecureStoreError::SecureStoreError;
};
