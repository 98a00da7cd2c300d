/*
 * Turns the signature form into the HTML that is stored, and back. toHtml() writes the fields as
 * JSON inside a leading HTML comment, followed by the visible markup; parse() reads that comment
 * alone and ignores the markup. A new field therefore has to be added to both. renderHtml() picks
 * one of three layouts, which share the link, escaping and color helpers; classic and card also
 * share identityBlock() and the logo sizing. The user's texts pass through escText() or escAttr()
 * on their way into the markup, and the accent through safeColor().
 */
#include "features/settings/domain/signature_model.h"

#include "kit/blank_text.h"
#include "kit/ordered_json.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// parse() looks for this exact text, so changing it makes signatures already stored unreadable as
// forms.
const QString kMarker = QStringLiteral("<!--velbomail-signature:");
const QString kEnd = QStringLiteral("-->");
// Has to stay above kTable, which is built from it: these constants are initialized in the order
// they are written.
const QString kFont = QStringLiteral("font-family:Segoe UI,Arial,sans-serif;");
const QString kTable
    = QStringLiteral(
          "<table cellpadding=\"0\" cellspacing=\"0\" border=\"0\" style=\"border-collapse:collapse;")
      + kFont + QStringLiteral("\">");

QString trimmed(const QString &value)
{
    return kit::trimmedBlank(value);
}

QString escText(const QString &value)
{
    QString out = trimmed(value);
    // The ampersand goes first. Replaced last, it would also hit the entities just written and
    // turn "&lt;" into "&amp;lt;".
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    out.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return out;
}

// Escapes both kinds of quotes on top of escText(), so that a value cannot end the attribute it
// stands in.
QString escAttr(const QString &value)
{
    QString out = escText(value);
    out.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    out.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return out;
}

// Without a scheme, a link target is resolved as a relative path, so a bare host name gets https
// in front.
QString withScheme(const QString &website)
{
    const QString t = trimmed(website);
    if (t.startsWith(QLatin1String("http://")) || t.startsWith(QLatin1String("https://")))
        return t;
    return QStringLiteral("https://") + t;
}

bool present(const QString &value)
{
    return !kit::isBlank(value);
}

// A text member: absent or null gives the empty text; another type fails the parse.
bool readText(const QJsonObject &object, const QString &key, QString &out)
{
    const QJsonValue v = object.value(key);
    if (v.isUndefined() || v.isNull()) {
        out.clear();
        return true;
    }
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

bool readSize(const QJsonObject &object, const QString &key, std::optional<int> &out)
{
    const QJsonValue v = object.value(key);
    if (v.isUndefined() || v.isNull()) {
        out.reset();
        return true;
    }
    if (!v.isDouble())
        return false;
    // Fractions are cut, so 120.9 gives 120. The clamp comes before the conversion because turning
    // a double outside the range of int into an int is undefined; 1e12 gives the largest int.
    const double d = std::trunc(v.toDouble());
    constexpr double low = std::numeric_limits<int>::min();
    constexpr double high = std::numeric_limits<int>::max();
    out = int(std::clamp(d, low, high));
    return true;
}

// Keeps a very flat or narrow logo visible: a side scaled to 0.3 pixel rounds to 0 and becomes 1.
int roundedAtLeastOne(double value)
{
    return std::max(1, int(std::round(value)));
}

} // namespace

// These names are stored in the JSON and matched by parse(). Renaming one would make signatures
// saved under the old name read as classic.
QString SignatureModel::layoutName(SignatureLayout layout)
{
    switch (layout) {
    case SignatureLayout::card:
        return QStringLiteral("card");
    case SignatureLayout::minimal:
        return QStringLiteral("minimal");
    case SignatureLayout::classic:
        break;
    }
    return QStringLiteral("classic");
}

// Returns nothing when the text holds no readable form. Absent members are accepted, while a
// member of the wrong type rejects the whole form, except for the layout.
std::optional<SignatureModel> SignatureModel::parse(const std::optional<QString> &stored)
{
    if (!stored)
        return std::nullopt;
    qsizetype start = 0;
    // Leading blanks are skipped, then the marker must come at once; one further down in the text
    // does not count.
    while (start < stored->size() && kit::isBlank(stored->at(start)))
        ++start;
    if (QStringView(*stored).mid(start).startsWith(kMarker) == false)
        return std::nullopt;
    const qsizetype jsonStart = start + kMarker.size();
    // The first end mark closes the JSON. toHtml() escapes that sequence inside the values, so a
    // field containing it does not cut the JSON short.
    const qsizetype end = stored->indexOf(kEnd, jsonStart);
    if (end < 0)
        return std::nullopt;

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(stored->mid(jsonStart, end - jsonStart).toUtf8(),
                                                      &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();

    SignatureModel m;
    if (!readText(o, QStringLiteral("fullName"), m.fullName)
        || !readText(o, QStringLiteral("jobTitle"), m.jobTitle)
        || !readText(o, QStringLiteral("company"), m.company)
        || !readText(o, QStringLiteral("phone"), m.phone) || !readText(o, QStringLiteral("email"), m.email)
        || !readText(o, QStringLiteral("website"), m.website))
        return std::nullopt;

    const QJsonValue logo = o.value(QStringLiteral("logo"));
    if (logo.isString())
        m.logoDataUri = logo.toString();
    else if (!logo.isUndefined() && !logo.isNull())
        return std::nullopt;

    if (!readSize(o, QStringLiteral("logoW"), m.logoWidth)
        || !readSize(o, QStringLiteral("logoH"), m.logoHeight))
        return std::nullopt;

    const QJsonValue layout = o.value(QStringLiteral("layout"));
    // A layout that is absent, unknown or not a text falls back to classic, so the other fields
    // can still be edited.
    m.layout = SignatureLayout::classic;
    if (layout.isString()) {
        for (SignatureLayout candidate :
             {SignatureLayout::classic, SignatureLayout::card, SignatureLayout::minimal}) {
            if (layoutName(candidate) == layout.toString()) {
                m.layout = candidate;
                break;
            }
        }
    }

    const QJsonValue accent = o.value(QStringLiteral("accent"));
    // Any text is kept here, even one that is no color; safeColor() decides at rendering.
    if (accent.isString())
        m.accentColor = accent.toString();
    else if (accent.isUndefined() || accent.isNull())
        m.accentColor = defaultAccent;
    else
        return std::nullopt;
    return m;
}

QString SignatureModel::toHtml() const
{
    kit::OrderedJson json = kit::OrderedJson::object();
    json.insert(QStringLiteral("fullName"), fullName);
    json.insert(QStringLiteral("jobTitle"), jobTitle);
    json.insert(QStringLiteral("company"), company);
    json.insert(QStringLiteral("phone"), phone);
    json.insert(QStringLiteral("email"), email);
    json.insert(QStringLiteral("website"), website);
    // Unset logo members are left out, and parse() reads an absent member back as unset.
    if (logoDataUri)
        json.insert(QStringLiteral("logo"), *logoDataUri);
    if (logoWidth)
        json.insert(QStringLiteral("logoW"), *logoWidth);
    if (logoHeight)
        json.insert(QStringLiteral("logoH"), *logoHeight);
    json.insert(QStringLiteral("layout"), layoutName(layout));
    json.insert(QStringLiteral("accent"), accentColor);
    // A value holding "-->" would close the marker comment early: the form could not be read
    // back and the rest of the JSON would reach recipients. JSON readers decode "\u003e" back
    // to ">", and "-->" can only stand inside a string of the compact text.
    QString text = QString::fromUtf8(json.toJson());
    text.replace(kEnd, QStringLiteral("--\\u003e"));
    // The end mark is added after the replacement above, which would otherwise escape it as well.
    // For an empty form renderHtml() adds nothing, so the comment and a line break are what
    // remains.
    return kMarker + text + kEnd + QLatin1Char('\n') + renderHtml();
}

// Texts made of blanks count as missing. Layout and accent are not looked at, since they show
// nothing by themselves.
bool SignatureModel::isEmpty() const
{
    return !present(fullName) && !present(jobTitle) && !present(company) && !present(phone) && !present(email)
           && !present(website) && !hasLogo();
}

// A value left out keeps the current one, so a text field is emptied by passing an empty text. A
// new logo given without its size keeps the old width and height; pass the three together.
SignatureModel SignatureModel::copyWith(const Changes &c) const
{
    SignatureModel m = *this;
    m.fullName = c.fullName.value_or(fullName);
    m.jobTitle = c.jobTitle.value_or(jobTitle);
    m.company = c.company.value_or(company);
    m.phone = c.phone.value_or(phone);
    m.email = c.email.value_or(email);
    m.website = c.website.value_or(website);
    if (c.logoDataUri)
        m.logoDataUri = c.logoDataUri;
    if (c.logoWidth)
        m.logoWidth = c.logoWidth;
    if (c.logoHeight)
        m.logoHeight = c.logoHeight;
    // Comes after the logo assignments, so clearing wins over a logo given in the same changes.
    if (c.clearLogo) {
        m.logoDataUri.reset();
        m.logoWidth.reset();
        m.logoHeight.reset();
    }
    m.layout = c.layout.value_or(layout);
    m.accentColor = c.accentColor.value_or(accentColor);
    return m;
}

QString SignatureModel::renderHtml() const
{
    // Stops before a layout is chosen, because the layouts write their outer table or div even
    // without content.
    if (isEmpty())
        return {};
    switch (layout) {
    case SignatureLayout::card:
        return card();
    case SignatureLayout::minimal:
        return minimal();
    case SignatureLayout::classic:
        break;
    }
    return classic();
}

QString SignatureModel::safeColor() const
{
    // The color goes into style attributes without escaping, so nothing but "#" and six hex digits
    // passes. "red" or "#abc" gives the default accent.
    static const QRegularExpression hex(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    const QString t = trimmed(accentColor);
    return hex.match(t).hasMatch() ? t : defaultAccent;
}

QString SignatureModel::emailLink() const
{
    // The three values go in through one arg() call, which does not look for placeholders in the
    // inserted texts. Chained calls would replace a "%3" typed in the address.
    return QStringLiteral("<a href=\"mailto:%1\" style=\"color:%2;text-decoration:none;\">%3</a>")
        .arg(escAttr(email), safeColor(), escText(email));
}

QString SignatureModel::websiteLink() const
{
    return QStringLiteral("<a href=\"%1\" style=\"color:%2;text-decoration:none;\">%3</a>")
        .arg(escAttr(withScheme(website)), safeColor(), escText(website));
}

QString SignatureModel::identityBlock() const
{
    QString out;
    if (present(fullName))
        out += QStringLiteral("<div style=\"font-size:15px;font-weight:600;color:#201F1E;line-height:1.3;\">")
               + escText(fullName) + QStringLiteral("</div>");
    if (present(jobTitle))
        out += QStringLiteral("<div style=\"font-size:13px;color:#605E5C;line-height:1.4;\">")
               + escText(jobTitle) + QStringLiteral("</div>");
    if (present(company))
        out += QStringLiteral("<div style=\"font-size:13px;font-weight:600;color:") + safeColor()
               + QStringLiteral(";line-height:1.4;\">") + escText(company) + QStringLiteral("</div>");
    // Collected in a list so that the bar stands only between items that exist: a phone and a
    // website without an email give one bar.
    QStringList items;
    if (present(phone))
        items << QStringLiteral("<span style=\"color:#605E5C;\">") + escText(phone)
                     + QStringLiteral("</span>");
    if (present(email))
        items << emailLink();
    if (present(website))
        items << websiteLink();
    if (!items.isEmpty())
        out += QStringLiteral("<div style=\"font-size:12px;padding-top:5px;line-height:1.6;\">")
               + items.join(QStringLiteral(" &nbsp;|&nbsp; ")) + QStringLiteral("</div>");
    return out;
}

// Width of the logo once fitted into the box. Without a usable size it is the full box width.
int SignatureModel::logoDisplayWidth(int maxWidth, int maxHeight) const
{
    if (!logoWidth || !logoHeight || *logoWidth <= 0 || *logoHeight <= 0)
        return maxWidth;
    // The smaller ratio keeps both sides inside the box, and 1.0 keeps a small logo from being
    // enlarged. A 240 by 60 logo in an 84 by 84 box has ratios 0.35 and 1.4, so it is shown 84
    // wide and 21 high.
    const double scale = std::min({double(maxWidth) / *logoWidth, double(maxHeight) / *logoHeight, 1.0});
    return roundedAtLeastOne(*logoWidth * scale);
}

QString SignatureModel::logoImg(int maxWidth, int maxHeight) const
{
    // Built by concatenation: the data URI is the user's text and may hold "%1"-like runs.
    const QString src = escAttr(logoDataUri.value_or(QString()));
    const QString w = QString::number(logoDisplayWidth(maxWidth, maxHeight));
    // With no usable size a height cannot be computed, so the attribute is left out and max-height
    // limits the image instead.
    if (!logoWidth || !logoHeight || *logoWidth <= 0 || *logoHeight <= 0)
        return QStringLiteral("<img src=\"") + src + QStringLiteral("\" alt=\"\" width=\"") + w
               + QStringLiteral("\" style=\"width:") + w + QStringLiteral("px;max-height:")
               + QString::number(maxHeight) + QStringLiteral("px;display:block;border:0;\">");
    // Must stay the same formula as in logoDisplayWidth(), or width and height would be scaled
    // differently and distort the logo.
    const double scale = std::min({double(maxWidth) / *logoWidth, double(maxHeight) / *logoHeight, 1.0});
    const QString h = QString::number(roundedAtLeastOne(*logoHeight * scale));
    return QStringLiteral("<img src=\"") + src + QStringLiteral("\" alt=\"\" width=\"") + w
           + QStringLiteral("\" height=\"") + h + QStringLiteral("\" style=\"width:") + w
           + QStringLiteral("px;height:") + h + QStringLiteral("px;display:block;border:0;\">");
}

QString SignatureModel::classic() const
{
    QString out = kTable + QStringLiteral("<tr>");
    if (hasLogo()) {
        // The cell takes the width of the image inside it, so this call and logoImg() below need
        // the same limits.
        const int w = logoDisplayWidth(84, 84);
        out += QStringLiteral("<td width=\"%1\" style=\"width:%1px;padding:0 12px 0 0;vertical-align:top;\">")
                   .arg(w)
               + logoImg(84, 84) + QStringLiteral("</td>");
    }
    // The accent line is the left border of the text cell, so it shows without a logo too.
    out += QStringLiteral("<td style=\"padding:0 0 0 12px;vertical-align:top;border-left:3px solid ")
           + safeColor() + QStringLiteral(";\">") + identityBlock() + QStringLiteral("</td>");
    return out + QStringLiteral("</tr></table>");
}

// Stacks the parts in table rows: the logo within 120 by 60, a short accent bar when there is a
// name, then the identity block. A 240 by 60 logo is shown here at 120 by 30.
QString SignatureModel::card() const
{
    QString out = kTable;
    if (hasLogo())
        out += QStringLiteral("<tr><td style=\"padding:0 0 8px 0;\">") + logoImg(120, 60)
               + QStringLiteral("</td></tr>");
    if (present(fullName))
        out += QStringLiteral(
                   "<tr><td style=\"padding:6px 0 8px 0;\"><div style=\"width:44px;height:3px;background:")
               + safeColor() + QStringLiteral(";\"></div></td></tr>");
    return out + QStringLiteral("<tr><td>") + identityBlock() + QStringLiteral("</td></tr></table>");
}

// Draws up to two lines of text and no logo; the logo still stays in the stored JSON, so switching
// back to another layout shows it again.
QString SignatureModel::minimal() const
{
    const QString dot = QStringLiteral(" &middot; ");
    // Name, title and company form the first line and the contacts the second. A line with no
    // items is left out together with its div.
    QStringList first;
    if (present(fullName))
        first << QStringLiteral("<strong style=\"color:#201F1E;\">") + escText(fullName)
                     + QStringLiteral("</strong>");
    if (present(jobTitle))
        first << escText(jobTitle);
    if (present(company))
        first << escText(company);
    QStringList second;
    if (present(phone))
        second << escText(phone);
    if (present(email))
        second << emailLink();
    if (present(website))
        second << websiteLink();
    // The font is set on this div because this layout does not use kTable, which carries it for
    // the other two.
    QString out = QStringLiteral("<div style=\"") + kFont + QStringLiteral("\">");
    if (!first.isEmpty())
        out += QStringLiteral("<div style=\"font-size:13px;color:#605E5C;\">") + first.join(dot)
               + QStringLiteral("</div>");
    if (!second.isEmpty())
        out += QStringLiteral("<div style=\"font-size:12px;color:#605E5C;padding-top:2px;\">")
               + second.join(dot) + QStringLiteral("</div>");
    return out + QStringLiteral("</div>");
}
