// What the list area shows in place of rows: an empty folder, filters matching nothing, or
// a failed load.
#pragma once

#include "core/error/app_error.h"

#include <QWidget>

class AppL10n;
class QLabel;
class QPushButton;

class EmptyMessagesView : public QWidget {
    Q_OBJECT
public:
    explicit EmptyMessagesView(QWidget *parent = nullptr);
    // The texts and icon follow the folder token; the compose button shows only for drafts
    // and sent mail, and only when `canCompose`.
    void present(const QString &folderToken, bool canCompose, const AppL10n &l10n);

Q_SIGNALS:
    void composeRequested();

private:
    QLabel *icon_;
    QLabel *title_;
    QLabel *detail_;
    QPushButton *compose_;
};

class FilterEmptyMessagesView : public QWidget {
    Q_OBJECT
public:
    explicit FilterEmptyMessagesView(QWidget *parent = nullptr);
    void retranslate(const AppL10n &l10n);

Q_SIGNALS:
    void showAllRequested();

private:
    QLabel *text_;
    QPushButton *showAll_;
};

class MessageListErrorView : public QWidget {
    Q_OBJECT
public:
    explicit MessageListErrorView(QWidget *parent = nullptr);
    void present(const AppError &error, const AppL10n &l10n);
    static QString textFor(AppErrorKind kind, const AppL10n &l10n);

Q_SIGNALS:
    void retryRequested();

private:
    QLabel *text_;
    QPushButton *retry_;
};
