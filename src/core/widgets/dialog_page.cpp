#include "core/widgets/dialog_page.h"

#include "core/widgets/provided.h"
#include "kit/dialogs/app_dialog_route.h"
#include "kit/safe_html/untrusted_text.h"
#include "l10n/l10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AppL10n viewTexts(const QWidget *context)
{
    if (const L10n *l10n = provided<L10n>(context))
        return l10n->current();
    // An overlay or page laid over the window (a dialog, the report page) is not under the
    // root view that provides the catalogue, but in the same window.
    if (context && context->window())
        if (const L10n *l10n = context->window()->findChild<L10n *>())
            return l10n->current();
    // Kept for the process: it follows the system's languages by itself.
    static L10n *fallback = new L10n;
    return fallback->current();
}

QWidget *appDialogPage(const QString &objectName, int width, int spacing)
{
    auto *page = new QWidget;
    page->setObjectName(objectName);
    page->setMinimumWidth(width);
    appDialogColumn(page, spacing);
    return page;
}

QVBoxLayout *appDialogColumn(QWidget *page, int spacing)
{
    page->setAutoFillBackground(true);
    page->setBackgroundRole(QPalette::Base);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(spacing);
    return column;
}

QLabel *appDialogTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(kit::withoutBidiControls(text), parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(20);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QHBoxLayout *appDialogActions(QWidget *page)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    static_cast<QVBoxLayout *>(page->layout())->addLayout(row);
    return row;
}

QPushButton *appDialogButton(const QString &text, const QString &variant, QWidget *parent, const QString &key)
{
    auto *button = new QPushButton(text, parent);
    button->setProperty("variant", variant);
    button->setCursor(Qt::PointingHandCursor);
    if (!key.isEmpty())
        button->setObjectName(key);
    return button;
}

void addAppDialogPickerButtons(QWidget *page, kit::AppDialogRoute &route, const QString &cancelText,
                               const QString &okText, const QString &okKey, std::function<QVariant()> value)
{
    QHBoxLayout *row = appDialogActions(page);
    QPushButton *cancel = appDialogButton(cancelText, QStringLiteral("text"), page);
    QPushButton *ok = appDialogButton(okText, QStringLiteral("filled"), page, okKey);
    row->addWidget(cancel);
    row->addWidget(ok);
    QObject::connect(cancel, &QPushButton::clicked, &route, [&route] { route.close(); });
    QObject::connect(ok, &QPushButton::clicked, &route,
                     [&route, value = std::move(value)] { route.close(value()); });
}
