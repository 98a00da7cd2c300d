/*
 * Supplies the help reached from the ribbon: the shortcuts of a keyboard scheme, the search syntax
 * and a list of tips. shortcutRows() and searchOperators() only return rows, and the matching show
 * functions pass them to rowsDialog() with texts in the widget's language. conseils() builds the
 * tips, whose actions lead back to those two dialogs or to the caller's settings callback.
 * showTips() displays whatever list it is given.
 */
#include "app/shell/ribbon/tips_and_shortcuts.h"

#include "app/shell/ribbon/ribbon_dialogs.h"
#include "app/shell/ribbon/ribbon_texts.h"
#include "app/theme/mail_theme.h"
#include "kit/dialogs/show_app_dialog.h"
#include "kit/icons.h"
#include "kit/start_detached.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcTips, "MailRibbon")

namespace ribbon {

namespace {

ShortcutRow row(const char *label, const char *keys)
{
    // The labels hold accented letters as UTF-8 bytes; read as Latin-1, "Répondre" would come out
    // garbled.
    return {QString::fromUtf8(label), QString::fromUtf8(keys)};
}

} // namespace

// The scheme must match exactly, letter case included. An unknown or empty one falls through to
// the last table, while "off" gives an empty list, for which showShortcuts() passes the
// titleBarShortcutsDisabled() text along.
QList<ShortcutRow> shortcutRows(const QString &scheme)
{
    if (scheme == QLatin1String("gmail"))
        return {row("Répondre", "R"),
                row("Répondre à tous", "A"),
                row("Transférer", "F"),
                row("Marquer pour suivi", "S"),
                row("Archiver", "E"),
                row("Supprimer", "Suppr"),
                row("Message précédent", "K"),
                row("Message suivant", "J"),
                row("Fermer le message", "Échap"),
                row("Changer de volet", "F6 / Maj+F6"),
                row("Aide", "Maj+?")};
    if (scheme == QLatin1String("yahoo"))
        return {row("Répondre", "R"),
                row("Répondre à tous", "A"),
                row("Transférer", "F"),
                row("Archiver", "E"),
                row("Supprimer", "Suppr / Retour arrière"),
                row("Fermer le message", "Échap"),
                row("Changer de volet", "F6 / Maj+F6"),
                row("Aide", "Maj+?")};
    if (scheme == QLatin1String("off"))
        return {};
    return {row("Répondre", "Ctrl+R"),
            row("Répondre à tous", "Ctrl+Maj+R"),
            row("Transférer", "Ctrl+F"),
            row("Marquer pour suivi", "Inser"),
            row("Archiver", "Retour arrière"),
            row("Supprimer", "Suppr"),
            row("Message précédent", "Ctrl+,"),
            row("Message suivant", "Ctrl+."),
            row("Fermer le message", "Échap"),
            row("Changer de volet", "F6 / Maj+F6"),
            row("Aide", "Maj+?")};
}

void showShortcuts(QWidget *context, const QString &scheme)
{
    const AppL10n t = textsFor(context);
    rowsDialog(context, QStringLiteral("shortcutsDialog"), t.titleBarShortcutsTitle(), QString(),
               shortcutRows(scheme), t.titleBarShortcutsDisabled(), 420, false);
}

QList<QPair<QString, QString>> searchOperators(const AppL10n &t)
{
    // Only the descriptions come from the catalogue; the syntax beside them is fixed text, the
    // same in every language.
    return {{t.titleBarOpFrom(), QStringLiteral("from:alice")},
            {t.titleBarOpTo(), QStringLiteral("to:bob")},
            {t.titleBarOpCc(), QStringLiteral("cc: / bcc:")},
            {t.titleBarOpSubject(), QStringLiteral("subject:rapport")},
            {t.titleBarOpBody(), QStringLiteral("body:FA-2026-014")},
            {t.titleBarOpHasAttachment(), QStringLiteral("hasattachment:yes")},
            {t.titleBarOpRead(), QStringLiteral("read:no")},
            {t.titleBarOpFlagged(), QStringLiteral("flagged:yes")},
            {t.titleBarOpReceived(), QStringLiteral("received:>2026-01-01")},
            {t.titleBarOpLogic(), QStringLiteral("AND / OR / NOT")}};
}

void showSearchOperators(QWidget *context)
{
    const AppL10n t = textsFor(context);
    // searchOperators() puts the description first, but the rows for this dialog begin with the
    // syntax, so each pair is swapped: "from:alice" comes before its description.
    QList<QPair<QString, QString>> rows;
    for (const auto &[description, syntax] : searchOperators(t))
        rows << qMakePair(syntax, description);
    rowsDialog(context, QStringLiteral("searchOperatorsDialog"), t.titleBarSearchOperators(),
               t.titleBarSearchOperatorsIntro(), rows, QString(), 380, true);
}

QList<Tip> conseils(QWidget *context, const QString &scheme,
                    std::function<void(std::optional<QString> subEntry)> openSettings)
{
    const AppL10n t = textsFor(context);
    // The actions run when a tip is used, maybe after the widget is gone; the pointer is then null
    // and the action does nothing.
    QPointer<QWidget> where(context);
    // Makes one action per settings page. The inner function copies `subEntry`, which refers to a
    // temporary that ends with the call, and does nothing when no callback was given.
    auto settingsAt = [openSettings](const QString &subEntry) {
        return [openSettings, subEntry] {
            if (openSettings)
                openSettings(subEntry);
        };
    };
    // A tip that has nothing to open carries no action label and an empty function; the two go
    // together, as in the immersive and share tips.
    return {
        {QStringLiteral("search"), t.ribbonTipSearchTitle(), t.ribbonTipSearchBody(),
         t.ribbonTipSearchAction(),
         [where] {
             if (where)
                 showSearchOperators(where);
         }},
        {QStringLiteral("keyboard"), t.ribbonTipKeyboardTitle(), t.ribbonTipKeyboardBody(),
         t.ribbonTipKeyboardAction(),
         [where, scheme] {
             if (where)
                 showShortcuts(where, scheme);
         }},
        // The settings dialog names its sub-entries by fixed French ids, in every language.
        {QStringLiteral("rule"), t.ribbonTipRulesTitle(), t.ribbonTipRulesBody(), t.ribbonTipRulesAction(),
         settingsAt(QStringLiteral("Règles"))},
        {QStringLiteral("reply_all"), t.ribbonTipAutoReplyTitle(), t.ribbonTipAutoReplyBody(),
         t.ribbonTipAutoReplyAction(), settingsAt(QStringLiteral("Réponses automatiques"))},
        {QStringLiteral("chrome_reader_mode"),
         t.ribbonTipImmersiveTitle(),
         t.ribbonTipImmersiveBody(),
         std::nullopt,
         {}},
        {QStringLiteral("share"), t.ribbonTipShareTitle(), t.ribbonTipShareBody(), std::nullopt, {}},
    };
}

void showTips(QWidget *context, QList<Tip> tips)
{
    // showTips() is no coroutine and cannot await the dialog, so the task is handed to
    // startDetached() with the log category of this code. The list is moved, as it is not used
    // here again.
    kit::startDetached(showTipsDialog(context, std::move(tips)), lcTips());
}

} // namespace ribbon
