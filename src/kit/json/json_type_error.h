// Thrown when a model is built from JSON whose member has the wrong type, or lacks a
// required member. Callers turn it into an application error like any other failure.
#pragma once

#include <stdexcept>
#include <string>

class JsonTypeError : public std::runtime_error {
public:
    explicit JsonTypeError(const std::string &what) : std::runtime_error(what) {}
};
