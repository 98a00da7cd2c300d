// A scripted misbehaviour of the server for one route, used by tests.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

namespace localsuite {

struct FaultRule {
    QString method;  // "GET", ...; empty or "*" = any method
    QString path;    // the raw path exactly, or a prefix ending with "*"
    int status = 0;  // the answer's status; 0 = only wait delayMs, then answer normally
    QByteArray body; // sent as is (no envelope is added)
    QList<QPair<QByteArray, QByteArray>> headers; // e.g. {"retry-after", "3"}
    int delayMs = 0;
    int count = 1;               // requests the rule takes; -1 = every request
    std::optional<bool> retried; // when set, matches only requests whose "x-auth-retried: true" is (not) there
    QList<QPair<QByteArray, QByteArray>>
        whenHeaders;   // each (lower-case name, exact value) must be on the request
    bool drop = false; // after delayMs, close the connection without answering (the request is not handled)
    // When set, the request waits (after delayMs) while this holds, then is answered as the rule
    // says (its status, or handled as usual): a test keeps an answer back for as long as its
    // check needs, whatever the machine's speed.
    // Called on the server's thread; not carried by the test control routes.
    std::function<bool()> holdWhile;
};

} // namespace localsuite
