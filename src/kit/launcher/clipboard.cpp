/*
 * Holds one replaceable process-wide clipboard, created on first use and backed by Qt's clipboard
 * by default.
 */
#include "kit/launcher/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kit {

namespace {

class SystemClipboard : public Clipboard {
public:
    void setText(const QString &text) override
    {
        QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    }
    QString text() const override { return QGuiApplication::clipboard()->text(QClipboard::Clipboard); }
};

std::shared_ptr<Clipboard> &currentClipboard()
{
    // Returned by reference so that setCurrent can swap the pointer in place.
    static std::shared_ptr<Clipboard> clipboard = std::make_shared<SystemClipboard>();
    return clipboard;
}

} // namespace

std::shared_ptr<Clipboard> Clipboard::current()
{
    return currentClipboard();
}

void Clipboard::setCurrent(std::shared_ptr<Clipboard> clipboard)
{
    // Passing null restores the system clipboard, so current() never returns null.
    currentClipboard() = clipboard ? std::move(clipboard) : std::make_shared<SystemClipboard>();
}

} // namespace kit
