/*
 * Works out which keys act on the opened message, matches a key press against them and shows the
 * help dialog that lists them. readingKeyBindings() builds the list from the scheme and the
 * message's context, and readingKeyAction() looks a press up in that list and returns an action
 * for the caller to carry out. The cheat sheet takes its rows from a separate table for the same
 * schemes, so a key changed in one place must be changed in the other as well.
 */
#include "features/messages/presentation/reading/reading_shortcuts.h"

#include "core/widgets/dialog_page.h"
#include "features/messages/presentation/reading/reading_texts.h"
#include "kit/dialogs/show_app_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

enum class Scheme { outlook, gmail, yahoo, off };

// The match is exact and case-sensitive; an empty or unknown value gets the Outlook keys rather
// than none.
Scheme schemeOf(const QString &value)
{
    if (value == u"gmail")
        return Scheme::gmail;
    if (value == u"yahoo")
        return Scheme::yahoo;
    if (value == u"off")
        return Scheme::off;
    return Scheme::outlook;
}

QKeyCombination plain(Qt::Key key)
{
    return QKeyCombination(Qt::NoModifier, key);
}

QKeyCombination ctrl(Qt::Key key, Qt::KeyboardModifiers more = Qt::NoModifier)
{
    return QKeyCombination(Qt::ControlModifier | more, key);
}

} // namespace

QList<ReadingKeyBinding> readingKeyBindings(const ReadingKeyContext &context)
{
    using A = ReadingKeyAction;
    // A disabled pane gets no keys at all, not even Escape, so this test comes before the list is
    // started.
    if (context.disabled)
        return {};
    QList<ReadingKeyBinding> out{{plain(Qt::Key_Escape), A::close}};
    const Scheme scheme = schemeOf(context.scheme);
    // Here only Escape remains: the message can still be closed, but no reply, archive or trash
    // key applies.
    if (scheme == Scheme::off || context.isDraft || context.folderToken.toUpper() == u"TRASH")
        return out;
    const auto add = [&out](QKeyCombination key, A action) { out.append({key, action}); };
    switch (scheme) {
    case Scheme::gmail:
    case Scheme::yahoo: {
        // Both schemes share the single-letter keys. Gmail adds S, K and J; Yahoo adds Backspace
        // as a second trash key.
        const bool gmail = scheme == Scheme::gmail;
        add(plain(Qt::Key_R), A::reply);
        add(plain(Qt::Key_A), A::replyAll);
        add(plain(Qt::Key_F), A::forward);
        if (gmail)
            add(plain(Qt::Key_S), A::flag);
        if (context.archiveAllowed)
            add(plain(Qt::Key_E), A::archive);
        add(plain(Qt::Key_Delete), A::trash);
        if (!gmail)
            add(plain(Qt::Key_Backspace), A::trash);
        if (gmail && context.hasPrevious)
            add(plain(Qt::Key_K), A::previous);
        if (gmail && context.hasNext)
            add(plain(Qt::Key_J), A::next);
        break;
    }
    // Only Outlook reaches this branch, since the off scheme has already returned.
    default:
        add(ctrl(Qt::Key_R), A::reply);
        add(ctrl(Qt::Key_R, Qt::ShiftModifier), A::replyAll);
        add(ctrl(Qt::Key_F), A::forward);
        add(plain(Qt::Key_Insert), A::flag);
        // Backspace archives here but deletes under Yahoo. When archiving is not allowed it stays
        // unbound instead of turning into a delete.
        if (context.archiveAllowed)
            add(plain(Qt::Key_Backspace), A::archive);
        add(plain(Qt::Key_Delete), A::trash);
        // At either end of the list the key for the missing neighbour is not bound, so a press
        // finds no action.
        if (context.hasPrevious)
            add(ctrl(Qt::Key_Comma), A::previous);
        if (context.hasNext)
            add(ctrl(Qt::Key_Period), A::next);
        break;
    }
    // Stored as Shift+Slash, the form into which readingKeyAction() turns a question mark.
    add(QKeyCombination(Qt::ShiftModifier, Qt::Key_Slash), A::cheatSheet);
    return out;
}

std::optional<ReadingKeyAction> readingKeyAction(const QList<ReadingKeyBinding> &bindings, int key,
                                                 Qt::KeyboardModifiers modifiers)
{
    // Drops flags such as the keypad one, which would otherwise keep Delete on the numeric keypad
    // from equalling plain Delete.
    modifiers &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    // Depending on the keyboard layout the question mark arrives as its own key, with or without
    // Shift; both forms are brought to the Shift+Slash of the binding.
    if (key == Qt::Key_Question) {
        key = Qt::Key_Slash;
        modifiers |= Qt::ShiftModifier;
    }
    // Letters arrive upper-case with or without Shift; Shift still has to match.
    const QKeyCombination pressed(modifiers, Qt::Key(key));
    // Key and modifiers must match exactly: Shift+R does not trigger a binding on plain R, and
    // Ctrl+Shift+R is not taken for Ctrl+R.
    for (const ReadingKeyBinding &binding : bindings) {
        if (binding.key == pressed)
            return binding.action;
    }
    return std::nullopt;
}

// The rows depend on the scheme alone, not on the message: archiving and the neighbours are listed
// even when readingKeyBindings() leaves them out. Off gives an empty list, which keeps the dialog
// from opening.
QList<KeyboardShortcutHelp> readingCheatSheetRows(const QString &schemeValue)
{
    const Scheme scheme = schemeOf(schemeValue);
    if (scheme == Scheme::off)
        return {};
    const bool gmail = scheme == Scheme::gmail;
    const bool yahoo = scheme == Scheme::yahoo;
    const bool letters = gmail || yahoo;
    QList<KeyboardShortcutHelp> rows{
        {QStringLiteral("Répondre"), letters ? QStringLiteral("R") : QStringLiteral("Ctrl+R")},
        {QStringLiteral("Répondre à tous"), letters ? QStringLiteral("A") : QStringLiteral("Ctrl+Maj+R")},
        {QStringLiteral("Transférer"), letters ? QStringLiteral("F") : QStringLiteral("Ctrl+F")},
    };
    // Yahoo has no key for flagging, nor for the previous and next message below, so those rows
    // are left out.
    if (!yahoo)
        rows.append(
            {QStringLiteral("Marquer pour suivi"), gmail ? QStringLiteral("S") : QStringLiteral("Inser")});
    rows.append(
        {QStringLiteral("Archiver"), letters ? QStringLiteral("E") : QStringLiteral("Retour arrière")});
    rows.append({QStringLiteral("Supprimer"),
                 yahoo ? QStringLiteral("Suppr / Retour arrière") : QStringLiteral("Suppr")});
    if (!yahoo) {
        rows.append(
            {QStringLiteral("Message précédent"), gmail ? QStringLiteral("K") : QStringLiteral("Ctrl+,")});
        rows.append(
            {QStringLiteral("Message suivant"), gmail ? QStringLiteral("J") : QStringLiteral("Ctrl+.")});
    }
    rows.append({QStringLiteral("Fermer le message"), QStringLiteral("Échap")});
    rows.append({QStringLiteral("Changer de volet"), QStringLiteral("F6 / Maj+F6")});
    rows.append({QStringLiteral("Aide"), QStringLiteral("Maj+?")});
    return rows;
}

// The scheme is taken by value, so the coroutine keeps its own copy whatever happens to the
// caller's string.
QCoro::Task<> showReadingCheatSheet(QWidget *context, QString scheme)
{
    const QList<KeyboardShortcutHelp> rows = readingCheatSheetRows(scheme);
    if (rows.isEmpty())
        co_return;
    const AppL10n texts = readingTexts(context);
    // Texts and rows are captured by value, so the builder does not depend on this function's
    // locals when it runs.
    kit::AppDialogBuilder builder = [texts, rows](kit::AppDialogRoute &route) {
        QWidget *page = appDialogPage(QStringLiteral("keyboardCheatSheet"), 380);
        // Relies on appDialogPage() giving the page a vertical box layout; with another kind the
        // cast would be invalid.
        auto *column = static_cast<QVBoxLayout *>(page->layout());
        column->addWidget(appDialogTitle(texts.readingShortcutsTitle(), page));

        auto *scroll = new QScrollArea(page);
        scroll->setFrameShape(QFrame::NoFrame);
        // The rows follow the width of the scroll area, which has no horizontal bar.
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *list = new QWidget(scroll);
        list->setObjectName(QStringLiteral("keyboardCheatSheetRows"));
        auto *grid = new QGridLayout(list);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(24);
        grid->setVerticalSpacing(8);
        // The label column takes the spare width, which pushes the keys to the right edge.
        grid->setColumnStretch(0, 1);
        QFont mono(QStringLiteral("monospace"));
        // The hint lets Qt pick another fixed-width font where no family has that name.
        mono.setStyleHint(QFont::Monospace);
        const QColor primary = page->palette().color(QPalette::Link);
        for (int i = 0; i < rows.size(); ++i) {
            auto *label = new QLabel(rows[i].label, list);
            label->setTextFormat(Qt::PlainText);
            label->setObjectName(QStringLiteral("cheatSheetLabel_%1").arg(i));
            auto *keys = new QLabel(rows[i].keys, list);
            keys->setTextFormat(Qt::PlainText);
            keys->setObjectName(QStringLiteral("cheatSheetKeys_%1").arg(i));
            keys->setFont(mono);
            QPalette pal = keys->palette();
            pal.setColor(QPalette::WindowText, primary);
            keys->setPalette(pal);
            grid->addWidget(label, i, 0);
            grid->addWidget(keys, i, 1, Qt::AlignRight);
        }
        scroll->setWidget(list);
        // Asked once the grid is filled, so that the hint covers all the rows. A hint of 300 gives
        // a minimum of 304; one of 500 is held to 420, and the rest can be scrolled to.
        scroll->setMinimumHeight(qMin(list->sizeHint().height() + 4, 420));
        column->addWidget(scroll, 1);

        auto *row = new QHBoxLayout;
        row->addStretch(1);
        auto *close = new QPushButton(texts.actionClose(), page);
        close->setObjectName(QStringLiteral("keyboardCheatSheetClose"));
        close->setProperty("variant", QStringLiteral("text"));
        // The route is also the connection's context object, so the handler, which holds a
        // reference to it, is disconnected when the route is destroyed.
        QObject::connect(close, &QPushButton::clicked, &route, [&route] { route.close(); });
        row->addWidget(close);
        column->addLayout(row);
        return page;
    };
    co_await kit::showAppDialog(context, std::move(builder));
}
