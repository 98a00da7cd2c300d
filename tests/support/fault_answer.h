// The local server's scripted answer most tests want: a status and a body for one request,
// after a delay if asked.
#pragma once

#include "localsuite/fault_rule.h"

// Answers the next `method` request (any method when empty) to `path` with `status` and `body`,
// after `delayMs`; status 0 only waits, then answers normally.
inline localsuite::FaultRule answerOn(const QString &method, const QString &path, int status,
                                      const QByteArray &body = {}, int delayMs = 0)
{
    localsuite::FaultRule rule;
    rule.method = method;
    rule.path = path;
    rule.status = status;
    rule.body = body;
    rule.delayMs = delayMs;
    return rule;
}
