// What the compose journeys share: finding the compose window and its notices, the files the
// file dialog picks from, the server requests they look for, and the steps a person takes in
// every one of them (sign in, open a new message, type into a field, attach a file).
#pragma once

#include "app/shell/mail_shell.h"
#include "features/messages/presentation/compose/compose_window.h"
#include "features/messages/presentation/list/message_list_model.h"
#include "kit/richtext/editor/rich_text_edit.h"
#include "kit/richtext/editor/rich_text_formats.h"
#include "support/english_catalogue.h"
#include "support/journey_harness.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>

namespace compose_journey {

using J = JourneyHarness;

inline const QString kCamille = QStringLiteral("camille.durand@atelier-nord.example");
inline const QString kOwnAddress = QStringLiteral("demo@example.test");

// The compose window shown now (its tab names it after its session).
inline ComposeWindow *composeWindow()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        for (auto *w : top->findChildren<ComposeWindow *>())
            if (w->isVisible())
                return w;
    return nullptr;
}

// A file of `size` bytes in the user's home folder, where the file dialog opens.
inline QString homeFile(const QString &name, qint64 size)
{
    const QString path = J::home() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    const QByteArray block(64 * 1024, 'x');
    for (qint64 written = 0; written < size; written += block.size())
        file.write(block.constData(), std::min<qint64>(block.size(), size - written));
    return path;
}

inline bool isUpload(const localsuite::LoggedRequest &r)
{
    return r.method == QLatin1String("POST") && r.path.endsWith(QLatin1String("/attachments"));
}

inline bool isSend(const localsuite::LoggedRequest &r)
{
    return r.method == QLatin1String("POST")
           && (r.path.endsWith(QLatin1String("/send")) || r.path.endsWith(QLatin1String("/messages")));
}

inline bool isSignatureRead(const localsuite::LoggedRequest &r)
{
    return r.method == QLatin1String("GET") && r.path.endsWith(QLatin1String("/signature"));
}

inline bool isDraftCreation(const localsuite::LoggedRequest &r)
{
    return r.method == QLatin1String("POST") && r.path.endsWith(QLatin1String("/drafts"));
}

inline QList<localsuite::LoggedRequest> matching(const QList<localsuite::LoggedRequest> &all,
                                                 bool (*keep)(const localsuite::LoggedRequest &))
{
    QList<localsuite::LoggedRequest> out;
    for (const auto &r : all)
        if (keep(r))
            out << r;
    return out;
}

// The steps the compose journeys take; each test class holds the session it signed in.
class Steps {
protected:
    std::unique_ptr<JourneyHarness> journey;

    bool signIn(JourneyHarness::Options options = {})
    {
        journey = std::make_unique<JourneyHarness>(std::move(options));
        return journey->signIn();
    }

    // The ribbon's New button; the window opens with the focus in its To field, and its From
    // row shows once the accounts are there.
    bool openNewMessage()
    {
        if (!J::click(QStringLiteral("ribbonComposeButton")))
            return false;
        return J::waitFor([] {
            auto *to = J::find<QLineEdit>(QStringLiteral("composeToField"));
            return composeWindow() && composeWindow()->isReady() && to && to->hasFocus()
                   && J::find(QStringLiteral("composeFromSelector"));
        });
    }

    // Clicks in a field and types; a trailing "," makes a recipient chip.
    static bool typeInto(const QString &objectName, const QString &text)
    {
        if (!J::click(objectName))
            return false;
        J::type(text);
        return true;
    }

    bool addressToSelf()
    {
        return typeInto(QStringLiteral("composeToField"), kOwnAddress + QLatin1Char(','))
               && typeInto(QStringLiteral("composeSubjectField"), QStringLiteral("Journey"));
    }

    // Attaches the file through the Attach button and the file dialog, typing its name.
    static bool attachByDialog(const QString &fileName)
    {
        if (!J::click(QStringLiteral("ribbonMessageAttachButton")))
            return false;
        QPointer<QFileDialog> dialog = qobject_cast<QFileDialog *>(J::waitForModal());
        if (!dialog)
            return false;
        J::type(fileName);
        J::press(Qt::Key_Return);
        return J::waitFor([dialog] { return !dialog || !dialog->isVisible(); });
    }

    // Opens a toolbar button's menu by mouse and clicks one entry in it. The menu runs its own
    // loop from the press, so the entry is clicked from within it; a menu still open later is
    // closed so that the test cannot hang.
    static bool pickFromToolbarMenu(const QString &button, const QString &entry)
    {
        return J::pickFromButtonMenu(button, entry);
    }

    static QWidget *attachmentChip()
    {
        ComposeWindow *w = composeWindow();
        if (!w)
            return nullptr;
        for (QWidget *chip : w->findChildren<QWidget *>())
            if (chip->objectName().startsWith(QLatin1String("composeAttachment-")) && chip->isVisible())
                return chip;
        return nullptr;
    }
};

} // namespace compose_journey
