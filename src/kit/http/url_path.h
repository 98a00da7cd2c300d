#pragma once

#include <QString>

namespace kit {

// `id` encoded as one URL path segment: everything but A-Z a-z 0-9 - . _ ~ is
// percent-encoded (UTF-8), and "." and ".." are written "%2E" and "%2E%2E" so they can
// never act as dot segments.
QString encodePathSegment(const QString &id);

} // namespace kit
