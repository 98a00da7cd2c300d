// The server's answer to testing a new account's connection.
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

struct ConnectionTest {
    bool ok = false;
    std::optional<QString> driftAccountType; // the type the server detected, when it differs
    QString message;                         // the server's explanation of a failed test

    static ConnectionTest fromJson(const QJsonObject &json);

    bool operator==(const ConnectionTest &) const = default;
};
