// Makes untrusted mail HTML inert before a QTextDocument sees it: nothing left in the
// markup can run, load a style sheet, point at a local file or reach the network except
// <img> sources (http, https or data:image), which the safe document still guards.
#pragma once

#include <QString>

namespace kit {

class HtmlCleaner {
public:
    struct Limits {
        // Elements nested deeper are unwrapped (their content stays): the text layout
        // recurses per level.
        int maxDepth = 128;
        // Tables nested deeper lose their table structure; nested tables cost the layout most.
        int maxTableDepth = 12;
        // A data: image whose URL is longer is left out.
        qsizetype maxDataUrlLength = 4 * 1024 * 1024;
        // A run of text without a break opportunity gets one after this many characters:
        // the text layout looks for a word's end from each line's start, so one huge word
        // costs it time in the square of its length.
        int maxWordLength = 160;
        // Widths and heights that the markup declares (attributes and styles) are brought
        // down to this many pixels: a claimed size larger than any screen only pushes the
        // rest of the body out of sight.
        int maxDeclaredSize = 2048;
    };

    // A whole document (html, head with the cleaned styles, body).
    static QString clean(const QString &html);
    static QString clean(const QString &html, const Limits &limits);
    // A style sheet or a style attribute without @import, url(), expression() and bindings;
    // a declaration naming a URL through another function (image-set() and the like) goes
    // whole.
    static QString cleanCss(const QString &css);
    // `text` with a zero-width space after every `maxWordLength` characters without a space.
    static QString withBreakOpportunities(const QString &text, int maxWordLength);
    // A style attribute whose widths and heights are at most `maxSize` pixels.
    static QString clampCssSizes(const QString &css, int maxSize);
    // "javascript:", "vbscript:" and the like, spelled in any case and with the control
    // characters and white space a browser would skip.
    static bool isScriptUrl(const QString &url);
    // The scheme of a URL as a browser reads it (lower-case, white space and control
    // characters dropped), or empty when it has none.
    static QString schemeOf(const QString &url);
};

} // namespace kit
