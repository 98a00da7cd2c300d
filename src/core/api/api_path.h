// Building REST paths with ids placed safely: each id is percent-encoded as one path
// segment, so "/", "?", "#" or "%" inside an id cannot change the path.
#pragma once

#include <QString>
#include <QStringList>

// The id encoded for one path segment: everything but A-Z a-z 0-9 - . _ ~ is
// percent-encoded (UTF-8). "", "." and ".." throw std::invalid_argument (no encoding keeps
// them from acting as dot segments).
QString pathSegment(const QString &id);

// Fills %1 .. %9 of `pattern` with the encoded ids, in one pass (an id holding "%2" is
// not filled again). The rest of the pattern, a trailing "?query" included, is kept as
// written: `apiPath("/api/v1/accounts/%1/messages/%2/source?download=true", {a, m})`.
QString apiPath(const QString &pattern, const QStringList &ids);
