#pragma once

#include <QString>

namespace kit {

// `id` encoded as one URL path segment: everything but A-Z a-z 0-9 - . _ ~ is
// percent-encoded (UTF-8), so "/", "?", "#" or "%" inside an id cannot change the path.
// "", "." and ".." cannot be one safe segment (QUrl turns "%2E" back into "."), so they
// throw std::invalid_argument instead of producing a path that points elsewhere.
QString encodePathSegment(const QString &id);

} // namespace kit
