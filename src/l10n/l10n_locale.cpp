/*
 * Builds locale values from system names and prints them back. fromName() cuts a name into
 * subtags, sorts them into language, script and region by position and shape, and hands them to
 * the constructor. The constructor passes the language through canonicalLanguageCode(), so
 * equality and toString() work on the current code whichever spelling came in: "iw_IL" and "he-IL"
 * both print as "he_IL".
 */
#include "l10n/l10n_locale.h"

#include <QtCore/QStringList>

#include <algorithm>
#include <iterator>

namespace {

// One row of the table below. The binary search in canonicalLanguageCode() needs the rows in
// ascending order of `deprecated`; a row out of place could make codes unfindable.
struct Replacement {
    const char16_t *deprecated;
    const char16_t *current;
};

// Deprecated language subtags and their replacements, sorted by the deprecated code.
constexpr Replacement kReplacements[] = {
    {u"aam", u"aas"}, {u"adp", u"dz"},  {u"aue", u"ktz"}, {u"ayx", u"nun"}, {u"bjd", u"drl"},
    {u"ccq", u"rki"}, {u"cjr", u"mom"}, {u"cka", u"cmr"}, {u"cmk", u"xch"}, {u"drh", u"khk"},
    {u"drw", u"prs"}, {u"gav", u"dev"}, {u"hrr", u"jal"}, {u"ibi", u"opa"}, {u"in", u"id"},
    {u"iw", u"he"},   {u"ji", u"yi"},   {u"jw", u"jv"},   {u"kgh", u"kml"}, {u"kzj", u"dtp"},
    {u"kzt", u"dtp"}, {u"mo", u"ro"},   {u"mst", u"mry"}, {u"myt", u"mry"}, {u"sca", u"hle"},
    {u"tdu", u"dtp"}, {u"tie", u"ras"}, {u"tkk", u"twm"}, {u"tlw", u"weo"}, {u"tnf", u"prs"},
    {u"ybd", u"rki"}, {u"yma", u"lrr"},
};

// ASCII letters only; an accented letter fails. An empty view passes, so callers check the size as
// well.
bool isAlpha(QStringView s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.isLetter() && c.unicode() < 128; });
}

bool isDigits(QStringView s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
}

} // namespace

L10nLocale::L10nLocale(QStringView languageCode, QStringView scriptCode, QStringView countryCode)
    : languageCode_(canonicalLanguageCode(languageCode)), scriptCode_(scriptCode.toString()),
      countryCode_(countryCode.toString())
{}

QString L10nLocale::canonicalLanguageCode(QStringView code)
{
    // Finds the first row not less than `code`. The comparison is case-sensitive, so "IW" would
    // not be found; fromName() lower-cases first.
    const auto it = std::lower_bound(std::begin(kReplacements), std::end(kReplacements), code,
                                     [](const Replacement &r, QStringView c) {
                                         return QStringView(r.deprecated) < c;
                                     });
    // The search may stop at a neighbour, so equality is checked too: "fr" stops at "gav" and is
    // returned unchanged.
    if (it != std::end(kReplacements) && QStringView(it->deprecated) == code)
        return QString::fromUtf16(it->current);
    return code.toString();
}

L10nLocale L10nLocale::fromName(QStringView name)
{
    // POSIX names may carry an encoding and a modifier: "fr_FR.UTF-8@euro".
    const auto cut = std::find_if(name.begin(), name.end(), [](QChar c) { return c == u'.' || c == u'@'; });
    name = name.first(cut - name.begin());
    // These views point into the caller's text, which must outlive the loop.
    QList<QStringView> parts;
    for (QStringView part : name.tokenize(u'-'))
        parts.append(part.split(u'_'));
    QString script;
    QString region;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QStringView part = parts.at(i);
        // A script counts only before a region: in "fr_CA_Latn" the last part is ignored.
        if (script.isEmpty() && region.isEmpty() && part.size() == 4 && isAlpha(part)) {
            script = part.first(1).toString().toUpper() + part.sliced(1).toString().toLower();
        } else if (region.isEmpty()
                   && ((part.size() == 2 && isAlpha(part)) || (part.size() == 3 && isDigits(part)))) {
            region = part.toString().toUpper();
        }
    }
    return L10nLocale(parts.value(0).toString().toLower(), script, region);
}

QString L10nLocale::toString() const
{
    QStringList parts{languageCode_};
    if (!scriptCode_.isEmpty())
        parts << scriptCode_;
    if (!countryCode_.isEmpty())
        parts << countryCode_;
    return parts.join(u'_');
}
