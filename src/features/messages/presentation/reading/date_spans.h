// Dates written in a body made clickable: links of the internal date scheme in HTML bodies,
// the same links in plain-text bodies turned into HTML, and reading a clicked link back.
#pragma once

#include "features/messages/domain/detected_date.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

inline constexpr QStringView kDateUrlScheme = u"rezadazed-date";

// rezadazed-date://d?t=<ms since epoch>&h=<0|1>&x=<matched text>, each value encoded as a
// form query component ("+" for a space).
QString dateUrl(const DetectedDate &date);
// Encodes one query value: unreserved characters as they are, a space as "+", the rest as
// percent-encoded UTF-8.
QString encodeQueryComponent(const QString &value);

// Wraps every date found in the text between tags in a link of the date scheme, except in
// links, style and script elements. A ">" inside a quoted attribute value does not end its
// tag, so no link ever lands inside an attribute.
QString annotateDatesInHtml(const QString &html, const QDateTime &now);
QString annotateDatesInHtml(const QString &html);

// A link of the date scheme read back; nothing for any other link or a broken one.
std::optional<DetectedDate> parseDateUrl(const QUrl &url);
std::optional<DetectedDate> parseDateUrl(const QString &url);

// A plain-text body as HTML for the body view: the text escaped, its white space kept, and
// each date a dashed link titled `createTitle`, or `pastTitle` when it is past.
QString dateAwarePlainTextHtml(const QString &text, const QDateTime &now, const QString &createTitle,
                               const QString &pastTitle);
