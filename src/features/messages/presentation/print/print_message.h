// The printable page of a message or of a draft being written: a small self-contained HTML
// page handed to the system's browser, where the user prints it. Its texts are French
// whatever the interface language, as the page is a document, not a screen.
#pragma once

#include "features/messages/domain/message_detail.h"

#include <QCoroTask>
#include <QString>

// The page of a received message. Its body goes through the mail HTML cleaner, so nothing
// in it can run or load; an HTML body that is only white space gives way to the text body.
QString buildPrintableHtml(const MessageDetail &message);
// The page of a draft, from the editor's HTML (which may quote a received mail: it is
// cleaned the same way).
QString buildPrintableDraftHtml(const QString &bodyHtml, const QString &subject);

// Writes the page into a new private temporary folder and opens it with the default
// handler. Throws FileHandOffException when it cannot be written.
QCoro::Task<> ouvrirPageImprimable(MessageDetail message);
QCoro::Task<> ouvrirPageImprimableBrouillon(QString bodyHtml, QString subject);

// "&", "<", ">" and the double quote as entities; apostrophes stay.
QString escapePrintableText(const QString &text);
// Mail HTML made inert, as the content of a body element (its cleaned styles first).
QString printableBodyContent(const QString &html);
