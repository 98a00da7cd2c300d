// The contacts module's states: loading, the loaded list (with the busy flag of a running
// create, update or delete), or the load's failure.
#pragma once

#include "core/error/app_error.h"
#include "features/account/domain/contact.h"

#include <QList>

#include <variant>

struct ContactsLoading {
    bool operator==(const ContactsLoading &) const = default;
};

struct ContactsLoaded {
    QList<Contact> contacts;
    bool busy = false;

    ContactsLoaded copyWith(bool busyValue) const { return ContactsLoaded{contacts, busyValue}; }
    bool operator==(const ContactsLoaded &) const = default;
};

struct ContactsError {
    AppError error;
    bool operator==(const ContactsError &other) const
    {
        return error.kind() == other.error.kind() && error.code() == other.error.code();
    }
};

using ContactsState = std::variant<ContactsLoading, ContactsLoaded, ContactsError>;

// What a create or update came to: done; refused before any call (another change still
// running, or no list loaded); or failed with the server's or the transport's error.
struct ContactsChange {
    enum class Outcome { done, refused, failed };
    Outcome outcome = Outcome::refused;
    std::optional<AppError> error;

    static ContactsChange done() { return {Outcome::done, std::nullopt}; }
    static ContactsChange refused() { return {Outcome::refused, std::nullopt}; }
    static ContactsChange failed(AppError e) { return {Outcome::failed, std::move(e)}; }
    bool ok() const { return outcome == Outcome::done; }
    explicit operator bool() const { return ok(); }
};

// What an import did: cards created, cards the server refused as already there (409), and
// cards that failed otherwise, with the first such failure.
struct ContactsImportResult {
    int created = 0;
    int conflicts = 0;
    int failures = 0;
    std::optional<AppError> firstFailure;

    int refused() const { return conflicts + failures; }
};
