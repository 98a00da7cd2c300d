// Pictures of the address fields, for a person to look at (not a test): To with chips, a
// pending address and its suggestions open, then Cc and Bcc, in light and dark, at the width
// of a wide (1400 px) and a narrow (800 px) window. Usage: recipient_field_shots OUT_DIR
#include "app/theme/mail_theme.h"
#include "features/messages/presentation/compose/recipient_field.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Answers without waiting on anything, so the pictures don't depend on a real address source. The
// query matches when it is a prefix of "camille" in any letter case: "cam" or "CAM" gives all
// three rows, "camx" gives an empty list. The second row has no name, so the list shows both kinds
// of entry.
QCoro::Task<QList<RecipientSuggestion>> suggestions(QString query)
{
    if (!QStringLiteral("camille").startsWith(query.toLower()))
        co_return QList<RecipientSuggestion>();
    co_return QList<RecipientSuggestion>{{QStringLiteral("camille.martin@example.test"),
                                          QStringLiteral("Camille Martin")},
                                         {QStringLiteral("camille@partner.test"), std::nullopt},
                                         {QStringLiteral("c.durand@example.test"),
                                          QStringLiteral("Camille Durand")}};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    for (const QString mode : {QStringLiteral("light"), QStringLiteral("dark")}) {
        // The theme is set before the window is built, so the widgets are created under the
        // palette they are pictured in.
        MailTheme::apply(mode == QLatin1String("dark") ? MailTheme::dark() : MailTheme::light());
        for (const int width : {1400, 800}) {
            QWidget window;
            window.setAutoFillBackground(true);
            window.setBackgroundRole(QPalette::Base);
            auto *column = new QVBoxLayout(&window);
            column->setContentsMargins(16, 0, 16, 16);
            // Four well-formed addresses and one entry without an @, so the picture also covers
            // text that cannot be an address.
            kit::ValueNotifier<QString> to(
                QStringLiteral("alice@example.test; bob.lefebvre@example.test; equipe-projet@example.test; "
                               "direction@example.test; not an address"));
            kit::ValueNotifier<QString> cc(QStringLiteral("carol@example.test"));
            kit::ValueNotifier<QString> bcc;
            // Each field is parented to the window, which deletes it at the end of the pass.
            const auto field = [&](kit::ValueNotifier<QString> *text, const char *label, const char *key) {
                RecipientFieldOptions o;
                o.controller = text;
                o.label = QString::fromLatin1(label);
                o.fieldKey = QString::fromLatin1(key);
                o.loadSuggestions = suggestions;
                auto *f = new RecipientField(o, &window);
                column->addWidget(f);
                return f;
            };
            RecipientField *toField = field(&to, "To", "composeToField");
            field(&cc, "Cc", "composeCcField");
            field(&bcc, "Bcc", "composeBccField");
            // Takes up the spare height, keeping the fields together at the top.
            column->addStretch(1);
            window.resize(width, 520);
            window.show();
            QApplication::setActiveWindow(&window);
            // Keyboard focus only takes effect in an active window, so activation comes before
            // setFocus.
            QTest::qWaitForWindowActive(&window);
            toField->input()->setFocus();
            QTest::keyClicks(toField->input(), QStringLiteral("cam"));
            // Keeps the event loop running so the lookup and repaints can finish before the grab.
            QTest::qWait(400);
            // For example, the dark narrow pass writes recipient-field-dark-800.png.
            window.grab().save(QStringLiteral("%1/recipient-field-%2-%3.png").arg(out, mode).arg(width));
        }
    }
    return 0;
}
