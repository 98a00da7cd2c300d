// The keys an opened message answers, by the user's keyboard scheme ("outlook" for any
// unknown value, "gmail", "yahoo", "off"), and the cheat sheet that lists them.
#pragma once

#include <QCoroTask>
#include <QKeyCombination>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

enum class ReadingKeyAction {
    reply,
    replyAll,
    forward,
    flag,
    archive,
    trash,
    previous,
    next,
    close,
    cheatSheet
};

struct ReadingKeyBinding {
    QKeyCombination key;
    ReadingKeyAction action;
    bool operator==(const ReadingKeyBinding &) const = default;
};

struct ReadingKeyContext {
    QString scheme;
    bool disabled = false; // busy or offline: no key at all
    bool isDraft = false;
    QString folderToken;
    bool archiveAllowed = false;
    bool hasPrevious = false;
    bool hasNext = false;
};

QList<ReadingKeyBinding> readingKeyBindings(const ReadingKeyContext &context);

// The action a key press asks for among `bindings`. The "?" key counts as Shift+Slash
// whatever the keyboard layout reports for it.
std::optional<ReadingKeyAction> readingKeyAction(const QList<ReadingKeyBinding> &bindings, int key,
                                                 Qt::KeyboardModifiers modifiers);

struct KeyboardShortcutHelp {
    QString label;
    QString keys;
    bool operator==(const KeyboardShortcutHelp &) const = default;
};

// The cheat sheet's rows; none for "off".
QList<KeyboardShortcutHelp> readingCheatSheetRows(const QString &scheme);

// Shows the cheat sheet of `scheme`; nothing when it has no rows.
QCoro::Task<> showReadingCheatSheet(QWidget *context, QString scheme);
