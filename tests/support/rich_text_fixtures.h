// Rich-text fixtures written as JSON with apostrophes in place of double quotes, which reads
// better inside C++ string literals.
#pragma once

#include "kit/richtext/delta.h"
#include "kit/richtext/rich_document.h"

#include <QByteArray>
#include <QtGlobal>

inline QByteArray j(const char *json)
{
    return QByteArray(json).replace('\'', '"');
}

inline kit::richtext::RichDocument doc(const char *json)
{
    const auto delta = kit::richtext::Delta::fromJson(j(json));
    if (!delta)
        qFatal("bad fixture %s", json);
    return kit::richtext::RichDocument(*delta);
}
