// The window a message is written in: From, To, Cc, Bcc, subject, the rich body, attachment
// chips, the send button with its send-later menu, and the notices after a send, a schedule
// or a save. It serves two hosts: a modal dialog (with its own formatting toolbar, attach
// button and importance menu) and a compose tab of the main window (where the ribbon's compose
// tabs reach it through the session's hooks). Every server action goes through its
// ComposeCubit; drafts save themselves every 30 seconds while the content changed.
#pragma once

#include "core/widgets/notice.h"
#include "features/account/domain/mail_account.h"
#include "features/messages/application/compose_cubit.h"
#include "features/messages/application/compose_surface.h"
#include "features/messages/domain/compose_prefill.h"
#include "features/messages/presentation/compose/compose_signature.h"
#include "kit/change_notifier.h"
#include "kit/clock.h"
#include "l10n/app_l10n.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AccountRepository;
class ComposeSession;
class QComboBox;
class QLabel;
class QLineEdit;
class QHBoxLayout;
class QPushButton;
class QTimer;
class QToolButton;
class QVBoxLayout;
class RecipientField;

namespace kit::richtext {
class RichTextEdit;
}

enum class ComposeCloseChoice { save, discard, cancel };

// What the window asks of the world around it. Each member has a default (the application's
// dialogs, pickers and notices); tests put their own answers in.
struct ComposePrompts {
    // A send confirmation: the dialog's object name, title, body and confirm button's name.
    std::function<QCoro::Task<bool>(QWidget *, QString dialogKey, QString title, QString body,
                                    QString confirmKey)>
        confirmSend;
    // The close question; nothing when dismissed.
    std::function<QCoro::Task<std::optional<ComposeCloseChoice>>(QWidget *)> askClose;
    // Local paths of the chosen files (several, any type; or one picture).
    std::function<QCoro::Task<QStringList>(QWidget *, bool picturesOnly)> pickFiles;
    std::function<QCoro::Task<std::optional<QDate>>(QWidget *, QDate first, QDate initial, QDate last)>
        pickDate;
    std::function<QCoro::Task<std::optional<QTime>>(QWidget *, QTime initial)> pickTime;
    std::function<void(QWidget *, Notice)> notify;
    // The recipient fields' people search: the contacts page over the window's pages.
    std::function<void(QWidget *)> searchPeople;

    static ComposePrompts defaults();
};

struct ComposeWindowOptions {
    QString accountId;
    std::optional<ComposePrefill> prefill = std::nullopt;
    bool isExistingDraft = false;
    // Absent: taken from the sender account once the accounts are loaded.
    std::optional<bool> deliversExternally = std::nullopt;
    std::optional<qint64> maxAttachmentBytes = std::nullopt; // 0: no limit
    std::shared_ptr<ComposeSession> session = nullptr;       // inline only
    std::function<void(bool sent)> onDone = nullptr;         // set: the window is inline
    std::function<void()> onMinimize = nullptr;
    // In a dialog: closes it with the value.
    std::function<void(bool sent)> closeDialog = nullptr;
    std::shared_ptr<AccountRepository> accounts = nullptr;
    std::shared_ptr<kit::Clock> clock = nullptr;
    ComposePrompts prompts = ComposePrompts::defaults();
};

class ComposeWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds autosaveInterval{30};
    // The autosave's period for windows opened from now on: autosaveInterval unless a test
    // program sets another, so that a message being written is not saved behind its back when
    // a starved machine makes its steps outlast the interval, or is saved soon when the test
    // waits for the autosave.
    static std::chrono::milliseconds autosavePeriod();
    static void setAutosavePeriod(std::chrono::milliseconds period);

    ComposeWindow(ComposeWindowOptions options, std::unique_ptr<ComposeCubit> cubit,
                  QWidget *parent = nullptr);
    ~ComposeWindow() override;

    bool isInline() const { return bool(options_.onDone); }
    ComposeCubit *cubit() const { return cubit_.get(); }
    kit::richtext::RichTextEdit *body() const { return body_; }
    QLineEdit *subjectField() const { return subject_; }
    const QString &importance() const { return importance_; }
    bool showsCcBcc() const { return showCcBcc_; }
    std::optional<QDateTime> lastSavedAt() const { return lastSavedAt_; }
    bool isFinished() const { return finished_; }
    // The sender account's attachment limit now in force (0: none).
    qint64 maxAttachmentBytes() const;

    // The fields' contents, as a save or a send hands them over.
    ComposeFields fields() const;
    QString bodyText() const;
    std::optional<QString> bodyHtml() const;
    bool hasContent() const;
    QString currentFingerprint() const;
    const compose::SignatureRange &signatureRange() const { return signatureRange_; }

    // The user's actions, also reached through the session's hooks.
    QCoro::Task<> submit();
    QCoro::Task<> closeWindow();
    QCoro::Task<> saveDraft(bool autoSave = false);
    QCoro::Task<> scheduleSend();
    QCoro::Task<> pickAndAttach();
    // Attaches the given local files within the limit (the second half of pickAndAttach).
    QCoro::Task<> attachFiles(QStringList paths);
    QCoro::Task<> removeAttachment(AttachmentMeta attachment);
    QCoro::Task<> insertInlinePicture();
    QCoro::Task<> insertSignatureAtCursor();
    void setImportance(const QString &importance);
    void toggleCcBcc();
    // One tick of the 30 s autosave timer.
    void autosaveTick();
    // True once the opening steps (accounts, signature or the draft's attachments) are done.
    bool isReady() const { return ready_; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void finished(bool sent);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    void buildCommandRow(QVBoxLayout *column);
    void buildDialogToolbar(QVBoxLayout *column);
    QCoro::Task<> start();
    QCoro::Task<> loadAccounts();
    // The sender's signature (the window's current sender).
    QCoro::Task<std::optional<compose::PreparedSignature>> loadSignature();
    QCoro::Task<> insertSignature();
    // After a change of sender: the new sender's signature takes the place of the inserted one,
    // unless the user edited inside it.
    QCoro::Task<> swapSignature(QString senderId);
    void wireSession();
    void unwireSession();
    void onState();
    void finish(bool sent);
    void refresh();
    // The window's own texts, read again in the language now in effect.
    void relabel();
    void rebuildAttachments();
    void rebuildFromRow();
    void notify(const QString &text, int durationMs = Notice::kDefaultDurationMs);
    void changeSenderTo(int index);
    // Bold, italic, underline or strike on the selection, or on what is typed next: on when
    // the caret's text does not carry it yet.
    void toggleInlineFormat(const QString &attribute);
    void addFormattingKeys();
    bool sending() const;
    bool alive() const { return !finished_; }
    AppL10n texts() const;
    std::optional<MailAccount> senderAccount() const;

    ComposeWindowOptions options_;
    std::unique_ptr<ComposeCubit> cubit_;
    std::shared_ptr<kit::Clock> clock_;
    QList<MailAccount> accounts_;
    QString senderId_;
    kit::ValueNotifier<QString> to_;
    kit::ValueNotifier<QString> cc_;
    kit::ValueNotifier<QString> bcc_;
    std::optional<compose::PreparedSignature> signature_;
    compose::SignatureRange signatureRange_;
    // A body the server stores (a template's), and how the document read right after showing
    // it: while the document still ends so, that end leaves as stored.
    std::optional<kit::OutsideText> storedBody_;
    QString shownBody_;
    bool attaching_ = false;
    // Attachments added or removed since the window opened or the draft was last saved.
    bool attachmentsChanged_ = false;
    std::optional<QDateTime> lastSavedAt_;
    std::optional<QString> savedFingerprint_;
    std::optional<QString> pendingFingerprint_;
    QString importance_ = QStringLiteral("NORMAL");
    bool showCcBcc_ = false;
    bool focusBody_ = false;
    bool finished_ = false;
    bool sessionWired_ = false;
    bool ready_ = false;

    QTimer *autosaveTimer_ = nullptr;
    QLabel *heading_ = nullptr;
    QPushButton *fromLabel_ = nullptr;
    QLabel *subjectLabel_ = nullptr;
    QPushButton *send_ = nullptr;
    QToolButton *sendOptions_ = nullptr;
    QToolButton *save_ = nullptr;
    QToolButton *cancel_ = nullptr;
    QToolButton *minimize_ = nullptr;
    QToolButton *close_ = nullptr;
    QLabel *externalWarning_ = nullptr;
    QWidget *fromRow_ = nullptr;
    QComboBox *from_ = nullptr;
    RecipientField *toField_ = nullptr;
    QPushButton *showCcBccButton_ = nullptr;
    RecipientField *ccField_ = nullptr;
    RecipientField *bccField_ = nullptr;
    QLineEdit *subject_ = nullptr;
    QLabel *savedAt_ = nullptr;
    kit::richtext::RichTextEdit *body_ = nullptr;
    QWidget *attachments_ = nullptr;
    QHBoxLayout *attachmentsRow_ = nullptr;
    QLabel *failure_ = nullptr;
    QWidget *undoBand_ = nullptr;
    QPushButton *undo_ = nullptr;
    QWidget *toolbar_ = nullptr;
    QToolButton *attach_ = nullptr;
    QToolButton *importanceMenu_ = nullptr;
};

// The modal compose window for a request; true when the message was sent.
QCoro::Task<bool> showComposeDialog(QWidget *context, ComposeRequest request);

// The attachment limit and the external-delivery warning of the account shown in the folder list
// above `context`, so that the window has them from its first frame. Left absent while that list
// is not loaded or its account has no capabilities: the window then reads its sender's record.
void takeFolderListCapabilities(ComposeWindowOptions &options, const QObject *context);
