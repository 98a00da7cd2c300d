/*
 * Shows the tips in a dialog and runs the chosen tip's action once the dialog is gone. The builder
 * makes one row per tip; a row's button closes the route with the tip's index, and that index
 * comes back as the result of the awaited dialog. It is then looked up in the same list, which
 * therefore must not change while the dialog is open. The close button passes no index.
 */
#include "features/support/presentation/tips_dialog.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/widgets/dialog_page.h"
#include "core/widgets/theme_roles.h"
#include "kit/dialogs/show_app_dialog.h"
#include "kit/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *tipsDialogText(const QString &text, QWidget *parent)
{
    // Plain text format keeps markup in a tip from being interpreted: "<b>" appears as typed.
    auto *label = new QLabel(kit::withoutBidiControls(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QFrame *tipsDialogDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setProperty("role", QStringLiteral("divider"));
    line->setFixedHeight(1);
    return line;
}

} // namespace

QCoro::Task<> showTipsDialog(QWidget *context, QList<Tip> tips)
{
    const AppL10n t = viewTexts(context);
    // The list is captured by reference, which holds because `tips` is a by-value parameter: it
    // lives in the coroutine's frame until the coroutine ends, across the wait below.
    kit::AppDialogBuilder buildTipsDialog = [&tips, t](kit::AppDialogRoute &route) {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("tipsDialog"));
        QVBoxLayout *column = appDialogColumn(page, 12);
        const ThemeRoles roles = ThemeRoles::of(page->palette());

        auto *heading = new QHBoxLayout;
        heading->setSpacing(8);
        auto *headIcon = new QLabel(page);
        headIcon->setPixmap(kit::Icons::icon(QStringLiteral("lightbulb"), roles.primary, 16).pixmap(16, 16));
        heading->addWidget(headIcon);
        heading->addWidget(appDialogTitle(t.tipsTitre(), page), 1);
        column->addLayout(heading);

        auto *list = new QWidget(page);
        list->setFixedWidth(520);
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(8);
        for (int i = 0; i < tips.size(); ++i) {
            const Tip &tip = tips[i];
            // The divider goes before each row but the first, so three tips get two dividers and
            // none at the edges.
            if (i > 0)
                rows->addWidget(tipsDialogDivider(list));
            auto *row = new QWidget(list);
            row->setObjectName(QStringLiteral("tip-%1").arg(i));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 4, 0, 4);
            line->setSpacing(12);
            auto *icon = new QLabel(row);
            icon->setPixmap(kit::Icons::icon(tip.icon, roles.primary, 16).pixmap(16, 16));
            icon->setAlignment(Qt::AlignTop);
            line->addWidget(icon, 0, Qt::AlignTop);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            QLabel *title = tipsDialogText(tip.title, row);
            QFont bold = title->font();
            bold.setWeight(QFont::DemiBold);
            title->setFont(bold);
            texts->addWidget(title);
            QLabel *body = tipsDialogText(tip.body, row);
            body->setForegroundRole(QPalette::PlaceholderText);
            texts->addWidget(body);
            line->addLayout(texts, 1);
            // A tip without an action gets no button, so its index cannot be returned from here.
            if (tip.action) {
                QPushButton *go = appDialogButton(tip.actionLabel.value_or(t.tipsEssayer()),
                                                  QStringLiteral("text"), row,
                                                  QStringLiteral("tipAction-%1").arg(i));
                // The index is captured by value, since `i` moves on with the loop. The route is
                // the connection's context, so the handler is dropped if the route is destroyed
                // first.
                QObject::connect(go, &QPushButton::clicked, &route, [&route, i] { route.close(i); });
                line->addWidget(go, 0, Qt::AlignTop);
            }
            rows->addWidget(row);
        }
        column->addWidget(list);
        QHBoxLayout *actions = appDialogActions(page);
        QPushButton *close = appDialogButton(t.readingClose(), QStringLiteral("text"), page,
                                             QStringLiteral("tipsClose"));
        QObject::connect(close, &QPushButton::clicked, &route, [&route] { route.close(); });
        actions->addWidget(close);
        return page;
    };
    const QVariant chosen = co_await kit::showAppDialog(context, std::move(buildTipsDialog));
    // The route has finished closing here: the action's own dialog opens over the window.
    bool ok = false;
    // Zero is a valid index, and toInt() also gives 0 when it cannot convert; `ok` tells the first
    // tip's button from a dialog closed without a choice.
    const int index = chosen.toInt(&ok);
    // The bounds and the action are checked before the call, as calling an empty std::function
    // throws.
    if (chosen.isValid() && ok && index >= 0 && index < tips.size() && tips[index].action)
        tips[index].action();
}
