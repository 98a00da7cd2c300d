/*
 * Takes a contact command from its widget or card through a prompt, file picker, launcher or file
 * hand-off, and turns the outcome into one localized sentence for the caller to show. The commands
 * that wait on a dialog or picker copy the texts and keep the cubit in a QPointer beforehand,
 * because the cubit can be destroyed in the meantime; they test that pointer before sending it
 * anything. Exporting and sharing encode vCards and hand the text off as a file, while importing
 * reads a file back into cards and counts what became of them.
 */
#include "features/account/presentation/contact_actions.h"

#include "core/hub/desktop_hand_off.h"

#include "core/error/app_error.h"
#include "core/error/app_error_text.h"
#include "core/hub/file_hand_off.h"
#include "core/hub/suite_links.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/notice_host.h"
#include "features/account/application/contacts_cubit.h"
#include "features/account/domain/vcard.h"
#include "kit/dialogs/edit_until_saved.h"
#include "kit/dialogs/file_content.h"
#include "kit/dialogs/file_picker.h"
#include "kit/dialogs/show_app_dialog.h"
#include "kit/exception_text.h"
#include "kit/launcher/launcher.h"
#include "kit/safe_html/outside_text_field.h"
#include "kit/safe_html/untrusted_text.h"
#include "kit/safe_save.h"

#include <QCoroSignal>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace contact_actions {

namespace {

// The folder is named only when one can be displayed; otherwise the sentence gives the file name
// alone.
QString describedHandOff(const AppL10n &t, const QString &fileName)
{
    const QString folder = dossierDeRemiseAffichable();
    return folder.isEmpty() ? t.handoffSaved(fileName) : t.handoffSavedTo(fileName, folder);
}

// Called from catch blocks, while the exception it describes is still the current one.
QString errorText()
{
    return kit::currentExceptionText();
}

// The prompt for a card's category: it closes with the name typed (as typed; the caller trims).
kit::AppDialogBuilder categoryPrompt(const AppL10n &t, kit::OutsideText current)
{
    // Captures by value, since the route runs this builder after categoryPrompt has returned.
    return [=](kit::AppDialogRoute &route) {
        QWidget *page = appDialogPage(QStringLiteral("contactCategoryDialog"), 400);
        page->layout()->addWidget(appDialogTitle(t.contactsAddCategory(), page));
        auto *body = new QLabel(t.contactsCategoryBody(), page);
        body->setTextFormat(Qt::PlainText);
        body->setWordWrap(true);
        page->layout()->addWidget(body);
        auto *caption = new QLabel(t.contactsCategoryName(), page);
        caption->setTextFormat(Qt::PlainText);
        page->layout()->addWidget(caption);
        auto *field = new QLineEdit(page);
        kit::showStoredText(field, current);
        field->setObjectName(QStringLiteral("categoryNameField"));
        field->setAccessibleName(t.contactsCategoryName());
        page->layout()->addWidget(field);
        QHBoxLayout *actions = appDialogActions(page);
        auto *cancel = appDialogButton(t.actionCancel(), QStringLiteral("text"), page);
        auto *save = appDialogButton(t.actionSave(), QStringLiteral("filled"), page,
                                     QStringLiteral("saveCategoryButton"));
        actions->addWidget(cancel);
        actions->addWidget(save);
        // Cancel closes with an invalid QVariant, whereas Save and Return close with the field's
        // text even when it is empty. categorise relies on that difference to tell giving up from
        // removing the category.
        QObject::connect(cancel, &QPushButton::clicked, &route, [&route] { route.close(QVariant()); });
        QObject::connect(save, &QPushButton::clicked, &route,
                         [&route, field] { route.close(kit::textToSave(field)); });
        QObject::connect(field, &QLineEdit::returnPressed, &route,
                         [&route, field] { route.close(kit::textToSave(field)); });
        // Focus waits for the next turn of the event loop, as the page is not yet on screen while
        // the builder runs. The field is the timer's context, so nothing fires if it is destroyed
        // first.
        QTimer::singleShot(0, field, [field] { field->setFocus(Qt::PopupFocusReason); });
        return page;
    };
}

} // namespace

// Neighbouring unsafe characters collapse together: "Zoé Martin (pro)" gives "Zo_Martin_pro_". A
// label made only of such characters gives "_", so the "contact" fallback serves an empty label
// alone.
QString safeFileName(const QString &label)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]+"));
    QString name = label;
    name.replace(unsafe, QStringLiteral("_"));
    return name.isEmpty() ? QStringLiteral("contact") : name;
}

// For example "+33 (0)1 23" becomes "tel:+330123".
QString telLink(const QString &number)
{
    static const QRegularExpression other(QStringLiteral("[^0-9+]"));
    QString digits = number;
    digits.remove(other);
    return QStringLiteral("tel:") + digits;
}

QCoro::Task<QString> categorise(QWidget *context, ContactsCubit *cubit, Contact contact)
{
    const AppL10n t = viewTexts(context);
    QPointer<ContactsCubit> holder(cubit);
    // The prompt stays, holding what was typed, until the category is stored or the person gives
    // it up; a failure is said above it with its cause, and a second Save tries again.
    kit::EditorSave save = [holder, contact, t](QVariant value) -> QCoro::Task<std::optional<QString>> {
        // Spaces alone count as an empty name, and an empty name clears the category instead of
        // storing a blank one.
        const QString category = value.toString().trimmed();
        const Contact card = contact.withCategory(category.isEmpty() ? std::nullopt : std::optional(category));
        if (!holder)
            co_return t.contactsCategorySaveFailed();
        // A nullopt answer lets the prompt close; a text keeps it open and is passed to the
        // failure sink below.
        const ContactsChange change = co_await holder->update(contact.id, card);
        if (change.ok())
            co_return std::nullopt;
        co_return change.error ? t.contactsCategorySaveFailedBecause(appErrorText(*change.error, t))
                               : t.contactsCategorySaveFailed();
    };
    // Looked up before the wait and held weakly: a failure that arrives after the host is gone is
    // dropped by the sink.
    QPointer<NoticeHost> host = NoticeHost::ofWindow(context);
    kit::SaveFailureSink said = [host](const QString &text) {
        if (!host)
            return;
        Notice notice;
        notice.text = text;
        host->showNotice(notice);
    };
    const QVariant saved = co_await kit::showEditorUntilSaved(context,
                                                              categoryPrompt(t, contact.category.value_or(
                                                                                    kit::OutsideText())),
                                                              std::move(save), std::move(said));
    // Anything but a string means the person gave up, so there is nothing to report.
    if (saved.typeId() != QMetaType::QString)
        co_return QString();
    // The prompt returns the text as typed, so it is trimmed again to make the sentence agree with
    // what was stored.
    const QString category = saved.toString().trimmed();
    co_return category.isEmpty()
        ? t.contactsCategoryRemoved(contact.label().oneLine())
        : t.contactsCategorySet(contact.label().oneLine(), kit::OutsideText(category).oneLine());
}

QString exportAll(const QList<Contact> &contacts, const AppL10n &t)
{
    if (contacts.isEmpty())
        return t.contactsNoExport();
    const QString fileName = QStringLiteral("contacts-rezadazed.vcf");
    try {
        // Encoding and hand-off share the try block, so the success text is reached only when
        // neither threw.
        remettreTexte(VCard::encodeAll(contacts), fileName);
        return t.contactsExported(int(contacts.size()), describedHandOff(t, fileName));
    } catch (...) {
        return t.contactsExportFailed(errorText());
    }
}

QString shareVCard(const Contact &contact, const AppL10n &t)
{
    // The extension is added before the cap, so the length limit applies to the whole file name.
    const QString fileName = kit::cappedFileName(safeFileName(contact.label().oneLine())
                                                 + QStringLiteral(".vcf"));
    try {
        remettreTexte(VCard::encode(contact), fileName);
        return describedHandOff(t, fileName);
    } catch (...) {
        return t.contactVcardWriteFailed(errorText());
    }
}

QCoro::Task<QString> importFile(QWidget *context, ContactsCubit *cubit, std::function<void()> started)
{
    const AppL10n t = viewTexts(context);
    QPointer<ContactsCubit> holder(cubit);
    // The shared pointer keeps this picker alive across the wait, even if the current one is
    // replaced.
    std::shared_ptr<kit::FilePicker> picker = kit::FilePicker::current();
    kit::FilePickRequest request;
    request.title = t.contactsImportDialogTitle();
    request.filterName = QStringLiteral("vCard");
    request.extensions = {QStringLiteral("vcf"), QStringLiteral("vcard")};
    const QList<kit::PickedFile> picked = co_await picker->pick(context, std::move(request));
    // No file chosen: the import ends without a notice.
    if (picked.isEmpty())
        co_return QString();
    const kit::PickedFile file = picked.constFirst();
    // The limit goes to the reader, which reports an oversized file as a status of its own. The
    // message then gives the limit in mebibytes: 8 * 1024 * 1024 / (1024 * 1024) is 8.
    const kit::FileContent content = co_await kit::readFileContent(file.path, kMaxImportBytes);
    if (content.status == kit::FileContent::Status::tooLarge)
        co_return t.contactsImportTooLarge(kit::withoutBidiControls(file.name),
                                           QString::number(kMaxImportBytes / (1024 * 1024)));
    if (content.status == kit::FileContent::Status::unreadable)
        co_return t.contactsImportUnreadable(kit::withoutBidiControls(file.name));
    const QByteArray bytes = content.bytes;
    // An empty file ends silently, before `started` has run.
    if (bytes.isEmpty())
        co_return QString();
    if (started)
        started();
    try {
        // Malformed UTF-8 becomes replacement characters instead of failing the import.
        const VCard::Cards read = VCard::read(QString::fromUtf8(bytes));
        if (read.contacts.isEmpty())
            co_return t.contactsNoReadable();
        // Parsing needs no cubit, but the requests do; if it went away during the waits, the
        // import stops quietly.
        if (!holder)
            co_return QString();
        const ContactsImportResult result = co_await holder->importContacts(read.contacts);
        // A broken card of the file is one that failed, as one the server refused is.
        const int count = int(read.contacts.size()) + read.unreadable;
        // With 10 readable cards, 2 broken ones, 7 created and 1 failure from the requests, count
        // is 12 and failures is 3, so the last sentence reports 7 of 12 with 3 failures. With no
        // broken card and no failure, 7 created out of 10 gives the partial sentence instead.
        const int failures = result.failures + read.unreadable;
        if (result.created == count)
            co_return t.contactsImported(result.created);
        // "Already existed" only when every refusal was the server's conflict answer.
        if (failures == 0)
            co_return t.contactsImportedPartial(result.created, count);
        // Without a failed request, the failures can only be broken cards, hence the fixed text.
        const QString error = result.firstFailure ? mailErrorMessage(*result.firstFailure)
                                                  : t.contactsImportCardBroken();
        co_return t.contactsImportedWithFailures(result.created, count, failures, error);
    } catch (...) {
        co_return t.contactsImportFailed(errorText());
    }
}

// The card and texts are taken by value so they last through the wait. A card without a work
// number is answered before the launcher is tried, and a launch that does not succeed is reported
// as having no phone application.
QCoro::Task<QString> call(Contact contact, AppL10n t)
{
    const QString number = contact.phoneWork.value_or(kit::OutsideText()).oneLine().trimmed();
    if (number.isEmpty())
        co_return t.contactNoPhone(contact.label().oneLine());
    const bool launched = co_await DesktopHandOff::attempt(
        kit::Launcher::current()->openUrl(QUrl(telLink(number)), kit::LaunchMode::platformDefault));
    co_return launched ? t.contactCalling(contact.label().oneLine(), number) : t.contactNoPhoneApp();
}

QCoro::Task<QString> openConversation(Contact contact)
{
    co_return co_await SuiteLinks::conversationAvec(contact.addressToWrite(), contact.label().oneLine());
}

} // namespace contact_actions
