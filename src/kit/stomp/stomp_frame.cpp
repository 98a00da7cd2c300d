/*
 * Finds headers by a linear scan with an exact, case-sensitive match; addHeader() appends without
 * replacing and returns the frame for chaining.
 */
#include "kit/stomp/stomp_frame.h"

namespace kit {

std::optional<QString> StompFrame::header(const QString &name) const
{
    for (const auto &[key, value] : headers) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

StompFrame &StompFrame::addHeader(const QString &name, const QString &value)
{
    headers.append({name, value});
    return *this;
}

} // namespace kit
