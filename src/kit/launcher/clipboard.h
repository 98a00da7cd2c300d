// The system clipboard behind an interface, so that tests can read what a view copied
// without touching the desktop's clipboard.
#pragma once

#include <QString>

#include <memory>

namespace kit {

class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Replaces the clipboard's content with plain text.
    virtual void setText(const QString &text) = 0;
    virtual QString text() const = 0;

    // The process clipboard (the system's unless a test replaced it).
    static std::shared_ptr<Clipboard> current();
    static void setCurrent(std::shared_ptr<Clipboard> clipboard);
};

// Keeps the text in memory, for tests.
class FakeClipboard : public Clipboard {
public:
    void setText(const QString &text) override
    {
        text_ = text;
        ++writes_;
    }
    QString text() const override { return text_; }
    int writes() const { return writes_; }

private:
    QString text_;
    int writes_ = 0;
};

} // namespace kit
