// One entry of the request log kept for tests.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

namespace localsuite {

struct LoggedRequest {
    qint64 seq = 0;
    QDateTime at;
    QString method;                               // "GET", "POST", ...
    QString path;                                 // as sent, still percent-encoded, without the query
    QString query;                                // as sent, without the "?"
    QList<QPair<QByteArray, QByteArray>> headers; // lower-case names, in arrival order
    QByteArray body;                              // the raw body
    int status = 0;                               // the answer's status; 0 while unanswered
    int faultId = 0;                              // the fault rule that took the request, 0 for none
    QString errorCode;                            // an error answer's "error" ("invalid_body", ...)
    QString errorMessage;                         // and its "message"
    bool unknownRoute = false;                    // no route has its path (404) or method (405)

    // The first value of a header (name in lower case), empty when absent.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first == name)
                return h.second;
        return {};
    }
    bool hasHeader(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first == name)
                return true;
        return false;
    }
};

} // namespace localsuite
