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
    return {QString::fromUtf8(label), QString::fromUtf8(keys)};
}

QLabel *plain(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QCoro::Task<> runTips(QPointer<QWidget> context, QList<Tip> tips)
{
    const AppL10n t = textsFor(context);
    kit::AppDialogBuilder buildDialog = [&](kit::AppDialogRoute &route) {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("tipsDialog"));
        page->setFixedWidth(480);
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(24, 20, 24, 16);
        column->setSpacing(12);
        QLabel *title = plain(t.tipsTitre(), page);
        QFont font = title->font();
        font.setPixelSize(18);
        font.setWeight(QFont::DemiBold);
        title->setFont(font);
        column->addWidget(title);
        for (int i = 0; i < tips.size(); ++i) {
            const Tip &tip = tips[i];
            auto *line = new QHBoxLayout;
            auto *icon = new QLabel(page);
            icon->setPixmap(
                kit::Icons::icon(tip.icon, MailTheme::current().colors().primary, 20).pixmap(20, 20));
            icon->setAlignment(Qt::AlignTop);
            line->addWidget(icon);
            auto *texts = new QVBoxLayout;
            QLabel *head = plain(tip.title, page);
            QFont bold = head->font();
            bold.setWeight(QFont::DemiBold);
            head->setFont(bold);
            texts->addWidget(head);
            texts->addWidget(plain(tip.body, page));
            line->addLayout(texts, 1);
            if (!tip.actionLabel.isEmpty()) {
                auto *go = new QPushButton(tip.actionLabel, page);
                go->setObjectName(QStringLiteral("tipAction-%1").arg(i));
                go->setProperty("variant", QStringLiteral("text"));
                QObject::connect(go, &QPushButton::clicked, &route, [&route, i] { route.close(i); });
                line->addWidget(go, 0, Qt::AlignTop);
            }
            column->addLayout(line);
        }
        auto *close = new QPushButton(t.actionClose(), page);
        close->setObjectName(QStringLiteral("dialogClose"));
        close->setProperty("variant", QStringLiteral("text"));
        QObject::connect(close, &QPushButton::clicked, &route, [&route] { route.close(); });
        column->addWidget(close, 0, Qt::AlignRight);
        return page;
    };
    const QVariant chosen = co_await kit::showAppDialog(context, std::move(buildDialog));
    // The dialog has closed before the tip's action runs.
    bool ok = false;
    const int index = chosen.toInt(&ok);
    if (chosen.isValid() && ok && index >= 0 && index < tips.size() && tips[index].action)
        tips[index].action();
}

} // namespace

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
    QPointer<QWidget> where(context);
    auto settingsAt = [openSettings](const QString &subEntry) {
        return [openSettings, subEntry] {
            if (openSettings)
                openSettings(subEntry);
        };
    };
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
         QString(),
         {}},
        {QStringLiteral("share"), t.ribbonTipShareTitle(), t.ribbonTipShareBody(), QString(), {}},
    };
}

void showTips(QWidget *context, QList<Tip> tips)
{
    kit::startDetached(runTips(context, std::move(tips)), lcTips());
}

} // namespace ribbon
