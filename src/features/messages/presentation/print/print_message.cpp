/*
 * Builds a complete HTML page as one string, for a received message or a draft, and hands it over
 * to be opened as a document. Both builders prepare a title, header lines and a body, then pass
 * them to the same page function, which pastes them in untouched. Plain text is therefore escaped
 * and HTML is cleaned before that call, never after.
 */
#include "features/messages/presentation/print/print_message.h"

#include "core/hub/file_hand_off.h"
#include "kit/html/html_cleaner.h"
#include "kit/html/html_document.h"
#include "kit/html/html_node.h"

#include <QStringList>

namespace {

// All three arguments are inserted as markup, so callers must pass them already escaped or
// cleaned. The title is used twice, as the document title and as the visible heading.
QString page(const QString &title, const QStringList &metaLines, const QString &bodyContent)
{
    QString html;
    html += QStringLiteral("<!doctype html>\n");
    html += QStringLiteral("<html lang=\"fr\">\n");
    html += QStringLiteral("<head>\n");
    html += QStringLiteral("<meta charset=\"utf-8\">\n");
    html += QStringLiteral("<title>") + title + QStringLiteral("</title>\n");
    html += QStringLiteral("<style>\n");
    html += QStringLiteral(
        "  body { font-family: \"Segoe UI\", sans-serif; margin: 32px; color: #242424; }\n");
    html += QStringLiteral(
        "  .en-tete { border-bottom: 1px solid #ccc; padding-bottom: 12px; margin-bottom: 20px; }\n");
    html += QStringLiteral("  h1 { font-size: 18px; margin: 0 0 8px; }\n");
    html += QStringLiteral("  .meta { color: #616161; font-size: 13px; }\n");
    html += QStringLiteral("</style>\n");
    html += QStringLiteral("</head>\n");
    html += QStringLiteral("<body>\n");
    html += QStringLiteral("  <div class=\"en-tete\">\n");
    html += QStringLiteral("    <h1>") + title + QStringLiteral("</h1>\n");
    for (const QString &line : metaLines)
        html += QStringLiteral("    <div class=\"meta\">") + line + QStringLiteral("</div>\n");
    html += QStringLiteral("  </div>\n");
    html += QStringLiteral("  ") + bodyContent + QLatin1Char('\n');
    html += QStringLiteral("</body>\n");
    html += QStringLiteral("</html>\n");
    return html;
}

// Local time to the millisecond; the clock keeps no finer part, so no microseconds follow.
QString receivedText(const std::optional<QDateTime> &at)
{
    // A message without a date gives an empty text, so its line shows the label alone.
    if (!at)
        return {};
    return at->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace

QString escapePrintableText(const QString &text)
{
    QString out = text;
    // The ampersand goes first, or it would escape the entities made by the later steps: "<" would
    // become "&lt;" and then "&amp;lt;". In this order a<b & c gives a&lt;b &amp; c.
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    out.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    out.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return out;
}

QString printableBodyContent(const QString &html)
{
    kit::HtmlDocument cleaned = kit::HtmlDocument::parse(kit::HtmlCleaner::clean(html));
    // In the browser a link is followed as it is: only the schemes a written mail may link
    // to stay links, the others (file:, bare paths, qrc:, data:...) keep only their text.
    if (kit::HtmlNode *body = cleaned.body()) {
        // unwrap takes away the link element but keeps what it holds: a file: link around the word
        // plan leaves just plan. An anchor without href leads nowhere and is left as it is.
        for (kit::HtmlNode *link : body->descendantsByTag(u"a")) {
            if (!link->hasAttribute(u"href"))
                continue;
            const QString scheme = kit::HtmlCleaner::schemeOf(link->attribute(u"href"));
            if (scheme != u"http" && scheme != u"https" && scheme != u"mailto" && scheme != u"tel")
                link->unwrap();
        }
    }
    // Only the inner content of the body is returned, since it goes into another page's body; the
    // style elements of the head would be lost that way, so they are copied out first.
    QString content;
    if (const kit::HtmlNode *head = cleaned.head())
        for (const kit::HtmlNode *style : head->descendantsByTag(u"style"))
            content += cleaned.toHtml(style);
    if (const kit::HtmlNode *body = cleaned.body())
        content += cleaned.innerHtml(body).trimmed();
    return content;
}

QString buildPrintableHtml(const MessageDetail &message)
{
    const QString title = message.subject.isEmpty() ? QStringLiteral("(sans objet)")
                                                    : escapePrintableText(message.subject.oneLine());
    const QStringList meta{QStringLiteral("De : ") + escapePrintableText(message.fromAddress.oneLine()),
                           QStringLiteral("Reçu : ") + receivedText(message.receivedAt)};
    const QString html = message.bodyHtml.value_or(QString()).trimmed();
    // The text body keeps its line breaks in a pre element, while pre-wrap lets long lines wrap to
    // the page width and font:inherit keeps the page's font instead of a monospaced one. With
    // neither body the element is empty.
    const QString content = !html.isEmpty()
                                ? printableBodyContent(html)
                                : QStringLiteral("<pre style=\"white-space:pre-wrap;font:inherit\">")
                                      + escapePrintableText(message.bodyText.value_or(QString()))
                                      + QStringLiteral("</pre>");
    return page(title, meta, content);
}

QString buildPrintableDraftHtml(const QString &bodyHtml, const QString &subject)
{
    const QString title = subject.trimmed().isEmpty() ? QStringLiteral("(Sans objet)")
                                                      : escapePrintableText(subject);
    // The header line is markup already, with its own entity, and so is not escaped.
    return page(title, {QStringLiteral("Brouillon &mdash; non envoyé")}, printableBodyContent(bodyHtml));
}

QCoro::Task<> ouvrirPageImprimable(MessageDetail message)
{
    co_await ouvrirDocumentHtml(buildPrintableHtml(message), QStringLiteral("message.html"));
}

QCoro::Task<> ouvrirPageImprimableBrouillon(QString bodyHtml, QString subject)
{
    co_await ouvrirDocumentHtml(buildPrintableDraftHtml(bodyHtml, subject), QStringLiteral("brouillon.html"));
}
