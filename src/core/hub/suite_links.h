// Opening the suite's chat and drive apps through their URL schemes, falling back to the
// matching page of the web hub when the app does not open.
#pragma once

#include "kit/launcher/launcher.h"
#include "kit/safe_html/outside_text.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class SuiteLinks {
public:
    static QUrl talkShare(const QString &text, const QString &subject);
    static QUrl talkConversation(const QString &address);
    static QUrl drive(const std::optional<QString> &create = std::nullopt);
    // The drive's create value for a label of the New menu.
    static QString createValueFor(const QString &kind);

    static QCoro::Task<QString> partagerDansTalk(QString text, QString subject);
    static QCoro::Task<QString> conversationAvec(QString address, QString label);
    // With an address the server wrote (a message's sender): it goes to the chat as written.
    static QCoro::Task<QString> conversationAvec(const kit::OutsideText &address, QString label);
    static QCoro::Task<bool> ouvrirDrive();
    static QCoro::Task<QString> creerDocument(QString kind);

    // The launcher every link goes through (shared with the add-account flow and the
    // external-link opener).
    static std::shared_ptr<kit::Launcher> lanceurParDefaut();

private:
    // The native address first; when it does not open, the hub address. Never fails: a
    // launch error counts as not opened, so the caller's words say the failure.
    static QCoro::Task<bool> natifPuisHub(QUrl native, QUrl hub);
    // Never fails: a launch error counts as not opened.
    static QCoro::Task<bool> essayer(QUrl uri);
    static QCoro::Task<bool> lancer(QUrl uri);
};
