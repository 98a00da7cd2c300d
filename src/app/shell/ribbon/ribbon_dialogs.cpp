/*
 * Builds three kinds of modal content from the same parts: a title, a body and a right-aligned row
 * of buttons, handed to showAppDialog as a builder that gets the route of the open dialog. The
 * confirmation is awaited and turns the route's closing value into a bool. The other two start a
 * detached coroutine and return at once, so their builders carry copies of the texts they show.
 * Button captions come from the language found for the context widget at the time of the call.
 */
#include "app/shell/ribbon/ribbon_dialogs.h"
#include "kit/safe_html/untrusted_text.h"

#include "app/shell/ribbon/ribbon_texts.h"
#include "kit/dialogs/show_app_dialog.h"
#include "kit/start_detached.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

// Passed to startDetached by both dialogs that nobody awaits; "MailRibbon" is the name to use in
// logging filter rules.
Q_LOGGING_CATEGORY(lcRibbonDialogs, "MailRibbon")

namespace ribbon {

namespace {

// Shows text literally: direction-control characters are taken out and markup is not interpreted,
// so a title holding "<b>" appears with its brackets. A px of 0 keeps the widget's default size.
QLabel *plainLabel(const QString &text, QWidget *parent, int px = 0, bool bold = false)
{
    auto *label = new QLabel(kit::withoutBidiControls(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    if (px > 0)
        font.setPixelSize(px);
    if (bold)
        font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

// Title, content and a row of buttons at the bottom right.
QWidget *page(const QString &key, const QString &title, QWidget *content, const QList<QPushButton *> &buttons)
{
    auto *page = new QWidget;
    page->setObjectName(key);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(14);
    column->addWidget(plainLabel(title, page, 18, true));
    column->addWidget(content);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton *b : buttons) {
        // The row belongs to no widget until addLayout below, so the button gets its owner here.
        b->setParent(page);
        row->addWidget(b);
    }
    column->addLayout(row);
    return page;
}

QPushButton *button(const QString &text, const QString &variant, const QString &key)
{
    auto *b = new QPushButton(text);
    b->setProperty("variant", variant);
    b->setObjectName(key);
    return b;
}

// Takes the builder by value so that it lives in the coroutine's own frame after the caller has
// returned. The closing value is dropped, which makes this fit only for dialogs without an answer.
QCoro::Task<> openDetached(QWidget *context, kit::AppDialogBuilder builder)
{
    co_await kit::showAppDialog(context, std::move(builder));
}

} // namespace

// The strings are taken by value because the coroutine outlives the caller's expression:
// references to temporaries would dangle once it suspends.
QCoro::Task<bool> confirmDialog(QWidget *context, QString title, QString body, QString confirmLabel)
{
    const AppL10n texts = textsFor(context);
    // Capturing by reference works because the parameters and `texts` stay in the coroutine frame
    // while the dialog is awaited. A builder kept beyond that co_await would need copies.
    kit::AppDialogBuilder buildDialog = [&](kit::AppDialogRoute &route) {
        auto *cancel = button(texts.actionCancel(), QStringLiteral("text"), QStringLiteral("confirmCancel"));
        auto *ok = button(confirmLabel, QStringLiteral("filled"), QStringLiteral("confirmAccept"));
        // With the route as context object, the connection ends when the route is destroyed, so
        // the captured reference is not used after it.
        QObject::connect(cancel, &QPushButton::clicked, &route, [&route] { route.close(false); });
        QObject::connect(ok, &QPushButton::clicked, &route, [&route] { route.close(true); });
        auto *content = plainLabel(body, nullptr);
        content->setMaximumWidth(420);
        return page(QStringLiteral("ribbonConfirmDialog"), title, content, {cancel, ok});
    };
    const QVariant answer = co_await kit::showAppDialog(context, std::move(buildDialog));
    // Only a valid, true value confirms; a dialog closed without a value counts as a refusal.
    co_return answer.isValid() && answer.toBool();
}

void informDialog(QWidget *context, QString key, QString title, QString body)
{
    const AppL10n texts = textsFor(context);
    // The builder copies key, title, body and texts, since this function's locals may be gone by
    // the time it runs.
    kit::startDetached(openDetached(context,
                                    [=](kit::AppDialogRoute &route) {
                                        auto *close = button(texts.actionClose(), QStringLiteral("text"),
                                                             QStringLiteral("dialogClose"));
                                        QObject::connect(close, &QPushButton::clicked, &route,
                                                         [&route] { route.close(); });
                                        auto *content = plainLabel(body, nullptr);
                                        content->setMaximumWidth(420);
                                        return page(key, title, content, {close});
                                    }),
                       lcRibbonDialogs());
}

void rowsDialog(QWidget *context, QString key, QString title, QString intro,
                QList<QPair<QString, QString>> rows, QString empty, int width, bool monospaceLeft)
{
    const AppL10n texts = textsFor(context);
    kit::startDetached(openDetached(context,
                                    [=](kit::AppDialogRoute &route) {
                                        auto *close = button(texts.actionClose(), QStringLiteral("text"),
                                                             QStringLiteral("dialogClose"));
                                        QObject::connect(close, &QPushButton::clicked, &route,
                                                         [&route] { route.close(); });
                                        auto *content = new QWidget;
                                        // The width is fixed, so long texts wrap and the dialog
                                        // grows in height instead.
                                        content->setFixedWidth(width);
                                        auto *column = new QVBoxLayout(content);
                                        column->setContentsMargins(0, 0, 0, 0);
                                        if (!intro.isEmpty()) {
                                            auto *introLabel = plainLabel(intro, content, 12);
                                            introLabel->setForegroundRole(QPalette::PlaceholderText);
                                            column->addWidget(introLabel);
                                        }
                                        // Without rows the `empty` text takes the place of the
                                        // grid; the intro, if there is one, still stands above it.
                                        if (rows.isEmpty()) {
                                            column->addWidget(plainLabel(empty, content));
                                        } else {
                                            auto *grid = new QGridLayout;
                                            grid->setVerticalSpacing(6);
                                            QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
                                            mono.setPixelSize(12);
                                            for (int i = 0; i < rows.size(); ++i) {
                                                QLabel *left = plainLabel(rows[i].first, content);
                                                QLabel *right = plainLabel(rows[i].second, content);
                                                // One column per dialog is monospace: the left one,
                                                // semi-bold, when `monospaceLeft` is set, else the
                                                // right one, aligned to the right edge.
                                                QLabel *monoLabel = monospaceLeft ? left : right;
                                                QFont f = mono;
                                                if (monospaceLeft) {
                                                    f.setWeight(QFont::DemiBold);
                                                    // The same width in each row keeps the left column
                                                    // steady; with a `width` of 480, the right column
                                                    // gets 330 less the grid's horizontal spacing.
                                                    left->setFixedWidth(150);
                                                }
                                                monoLabel->setFont(f);
                                                if (!monospaceLeft)
                                                    right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                                                grid->addWidget(left, i, 0);
                                                grid->addWidget(right, i, 1);
                                            }
                                            column->addLayout(grid);
                                        }
                                        return page(key, title, content, {close});
                                    }),
                       lcRibbonDialogs());
}

} // namespace ribbon
