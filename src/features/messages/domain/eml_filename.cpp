#include "features/messages/domain/eml_filename.h"

#include <QChar>

namespace {
constexpr int kMaxCodePoints = 80;
}

QString emlFilename(const QString &subject)
{
    // Walked and cut by code points: a letter outside the BMP is one character and is
    // never split into a lone surrogate.
    QList<char32_t> name;
    const qsizetype n = subject.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = subject.at(i).unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < n && subject.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(subject.at(i), subject.at(i + 1));
            ++i;
        }
        const bool kept = cp == U'-' || cp == U'_'
                          || (!QChar::isSurrogate(cp) && QChar::isLetterOrNumber(cp));
        if (kept)
            name.append(cp);
        else if (!name.isEmpty() && name.last() != U'-')
            name.append(U'-');
    }
    while (!name.isEmpty() && name.last() == U'-')
        name.removeLast();
    if (name.isEmpty())
        return QStringLiteral("message.eml");
    if (name.size() > kMaxCodePoints)
        name.resize(kMaxCodePoints);
    return QString::fromUcs4(name.constData(), name.size()) + QStringLiteral(".eml");
}
