#include "app/pages/welcome_placeholder.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

WelcomePlaceholder::WelcomePlaceholder(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("welcomeScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 48, 24, 24);
    auto *address = new QLineEdit(this);
    address->setObjectName(QStringLiteral("welcomeEmailField"));
    auto *next = new QPushButton(QStringLiteral("Continuer"), this);
    next->setObjectName(QStringLiteral("welcomeContinueButton"));
    auto *skip = new QPushButton(QStringLiteral("Ignorer"), this);
    skip->setObjectName(QStringLiteral("welcomeSkipButton"));
    skip->setFlat(true);
    layout->addWidget(address);
    layout->addWidget(next);
    layout->addWidget(skip);
    layout->addStretch(1);
    auto submit = [this, address] {
        const QString text = address->text().trimmed();
        if (text.contains(u'@') && !text.startsWith(u'@') && !text.endsWith(u'@') && onContinue)
            onContinue(text);
    };
    connect(next, &QPushButton::clicked, this, submit);
    connect(address, &QLineEdit::returnPressed, this, submit);
    connect(skip, &QPushButton::clicked, this, [this] {
        if (onSkip)
            onSkip();
    });
}
