// Text that comes from outside (the server, a message, a file): a name, a subject, an address,
// a title, a description. It has a type of its own so that a view cannot show it raw by
// forgetting a call: there is no conversion to QString, and the only ways to a QString are the
// shown forms below, each the one shared way to put such a text on a widget, and the raw value
// for the wire and storage (rawForWire()), whose uses outside the data and domain code are
// listed by scripts/check-outside-text-raw.sh.
//
// A shown form drops the bidirectional embedding, override and isolate characters (with which
// "invoice\u202Efdp.exe" shows as "invoiceexe.pdf") and caps what it keeps, so that a huge value
// costs no more to show than a long one. What the person types is not outside text: it stays a
// QString, bidi marks and isolates included.
#pragma once

#include <QString>
#include <Qt>

#include <optional>

class QFontMetrics;

namespace kit {

class OutsideText {
public:
    // Far more than a line shows at any window width.
    static constexpr int kLineMaxChars = 1000;
    // Far more than a block of several lines shows without scrolling a long way.
    static constexpr int kLinesMaxChars = 100000;
    // A menu entry is cut in its middle to at most this width, so no name makes a menu wider
    // than the screen.
    static constexpr int kMenuEntryMaxWidth = 420;

    OutsideText() = default;
    // Marks `raw` as outside text, as it came: done where it is read from the wire or storage.
    explicit OutsideText(QString raw) : raw_(std::move(raw)) {}

    // The value exactly as it came, for the wire and storage code only: never to be shown.
    const QString &rawForWire() const { return raw_; }

    bool isEmpty() const { return raw_.isEmpty(); }
    // Empty or white space only.
    bool isBlank() const { return raw_.trimmed().isEmpty(); }
    friend bool operator==(const OutsideText &, const OutsideText &) = default;

    // One line: without bidi controls, each line break (a CR LF as one) and tab as a space,
    // no longer than `maxChars`.
    QString oneLine(int maxChars = kLineMaxChars) const;
    // Several lines: without bidi controls, its line breaks kept, no longer than `maxChars`.
    QString lines(int maxChars = kLinesMaxChars) const;
    // A menu entry: one line, elided to `maxWidth`, its "&" shown as itself rather than as a
    // shortcut mark.
    QString menuEntry(const QFontMetrics &metrics, int maxWidth = kMenuEntryMaxWidth,
                      Qt::TextElideMode mode = Qt::ElideMiddle) const;
    // A row delegate's text: one line, elided to `width`.
    QString rowText(const QFontMetrics &metrics, int width, Qt::TextElideMode mode = Qt::ElideRight) const;
    // An editable field's form is in outside_text_field.h: it gives the value back as it came
    // when the person did not change it.

private:
    QString raw_;
};

// For the optional members of the models: marked as they are read, raw as they are written.
inline std::optional<OutsideText> outsideText(const std::optional<QString> &raw)
{
    return raw ? std::optional(OutsideText(*raw)) : std::nullopt;
}
inline std::optional<QString> rawForWire(const std::optional<OutsideText> &text)
{
    return text ? std::optional(text->rawForWire()) : std::nullopt;
}

} // namespace kit
