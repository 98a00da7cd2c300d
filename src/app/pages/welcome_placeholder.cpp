/*
 * Shows a welcome form that takes a mail address or lets the user skip it. The constructor builds
 * the widgets and leaves the title and subtitle empty; readTexts() fills them when the page is
 * shown and again when the language changes. The outcome leaves through the onContinue and onSkip
 * callbacks, and an unset callback makes its action do nothing.
 */
#include "app/pages/welcome_placeholder.h"

#include "core/widgets/provided.h"
#include "l10n/l10n.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

WelcomePlaceholder::WelcomePlaceholder(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("welcomeScreen"));
    auto *outer = new QVBoxLayout(this);
    auto *column = new QWidget(this);
    column->setMaximumWidth(460);
    // With stretches of 1 and 2, a third of the spare height lies above the column and two thirds
    // below.
    outer->addStretch(1);
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch(2);
    auto *layout = new QVBoxLayout(column);
    title_ = new QLabel(column);
    title_->setTextFormat(Qt::PlainText);
    QFont f = title_->font();
    f.setPointSizeF(f.pointSizeF() * 1.5);
    f.setBold(true);
    title_->setFont(f);
    subtitle_ = new QLabel(column);
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setWordWrap(true);
    auto *address = new QLineEdit(column);
    address->setObjectName(QStringLiteral("welcomeEmailField"));
    address->setPlaceholderText(QStringLiteral("nom@example.com"));
    auto *next = new QPushButton(QStringLiteral("Continuer"), column);
    next->setObjectName(QStringLiteral("welcomeContinueButton"));
    skip_ = new QPushButton(QStringLiteral("Ignorer"), column);
    skip_->setObjectName(QStringLiteral("welcomeSkipButton"));
    skip_->setFlat(true);
    layout->addWidget(title_);
    layout->addWidget(subtitle_);
    layout->addSpacing(12);
    layout->addWidget(address);
    layout->addWidget(next);
    layout->addWidget(skip_);
    // Shared by the button and the Return key. Only the place of the "@" is checked: "a@b" passes,
    // while "@b" and "a@" are ignored without a message.
    auto submit = [this, address] {
        const QString text = address->text().trimmed();
        if (text.contains(u'@') && !text.startsWith(u'@') && !text.endsWith(u'@') && onContinue)
            onContinue(text);
    };
    connect(next, &QPushButton::clicked, this, submit);
    connect(address, &QLineEdit::returnPressed, this, submit);
    connect(skip_, &QPushButton::clicked, this, [this] {
        if (onSkip)
            onSkip();
    });
}

void WelcomePlaceholder::showEvent(QShowEvent *event)
{
    // Texts are read here, not in the constructor, when the page may not yet be under the root
    // view.
    QWidget::showEvent(event);
    readTexts();
}

void WelcomePlaceholder::readTexts()
{
    // The catalogue is provided by the root view; without it (tests) the fixed texts stay.
    // Found once the page is in place, it is followed from then on, as the page may be on
    // screen when the language changes.
    const L10n *l10n = provided<L10n>(this);
    if (!l10n)
        return;
    // This runs at each show and each change; the unique connection stops repeated calls from
    // piling up.
    connect(l10n, &L10n::changed, this, &WelcomePlaceholder::readTexts, Qt::UniqueConnection);
    const AppL10n &t = l10n->current();
    title_->setText(t.welcomeTitle());
    subtitle_->setText(t.welcomeSubtitle());
    skip_->setText(t.welcomeSkip());
}
