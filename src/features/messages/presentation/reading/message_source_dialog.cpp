/*
 * Shows a message's raw source in an app dialog and lets the person copy it or save it as a file.
 * showMessageSource hands the dialog a builder for the page; the page lays out a loading, an error
 * and a text pane and starts the fetch at the end of its constructor. A fetched source fills the
 * text pane and turns on copying, while saving asks the repository for the source again and so
 * does not wait for the fetch. Both tasks can outlast the page, so after each wait they check a
 * guarded pointer before they touch a member.
 */
#include "features/messages/presentation/reading/message_source_dialog.h"

#include "core/error/app_error_text.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/notice_host.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/theme_roles.h"
#include "features/messages/data/message_repository.h"
#include "features/messages/domain/eml_filename.h"
#include "features/messages/presentation/reading/reading_texts.h"
#include "kit/dialogs/show_app_dialog.h"
#include "kit/safe_save.h"
#include "kit/start_detached.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <stdexcept>

namespace {
Q_LOGGING_CATEGORY(lcSource, "RezadAzedMessageSource")

class MessageSourcePage : public QWidget {
public:
    // Builds the whole page before load() starts. The panes are found later by their place in
    // stack_: 0 is the progress ring, 1 the error, 2 the source text, so a pane added in between
    // would shift the index load() uses.
    MessageSourcePage(QString accountId, QString messageId, std::shared_ptr<MessageRepository> repository,
                      QString subject, kit::AppDialogRoute &route, const AppL10n &texts)
        : accountId_(std::move(accountId)), messageId_(std::move(messageId)),
          repository_(std::move(repository)), subject_(std::move(subject)), route_(&route), texts_(texts)
    {
        setObjectName(QStringLiteral("messageSourceDialog"));
        QVBoxLayout *column = appDialogColumn(this);
        column->addWidget(appDialogTitle(texts_.messageSourceTitle(), this));

        auto *content = new QWidget(this);
        content->setObjectName(QStringLiteral("messageSourceContent"));
        // 720 by 460 where the window allows it.
        content->setMinimumSize(320, 200);
        content->resize(720, 460);
        content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        stack_ = new QStackedLayout(content);
        auto *loading = new QWidget(content);
        auto *loadingRow = new QVBoxLayout(loading);
        loadingRow->addWidget(new ProgressRing(24, 2.5, loading), 0, Qt::AlignCenter);
        stack_->addWidget(loading);
        error_ = new QLabel(texts_.messageSourceUnavailable(), content);
        error_->setObjectName(QStringLiteral("messageSourceError"));
        // Plain text, because load() may replace this text with one built from a failure, and a
        // QLabel left to guess could render it as markup.
        error_->setTextFormat(Qt::PlainText);
        error_->setAlignment(Qt::AlignCenter);
        error_->setWordWrap(true);
        QPalette errorPalette = error_->palette();
        errorPalette.setColor(QPalette::WindowText, ThemeRoles::of(palette()).error);
        error_->setPalette(errorPalette);
        stack_->addWidget(error_);
        auto *loaded = new QWidget(content);
        auto *loadedColumn = new QVBoxLayout(loaded);
        loadedColumn->setContentsMargins(0, 0, 0, 0);
        auto *note = new QLabel(texts_.messageSourceReconstructed(), loaded);
        note->setTextFormat(Qt::PlainText);
        note->setWordWrap(true);
        QFont small = note->font();
        small.setPixelSize(12);
        note->setFont(small);
        note->setForegroundRole(QPalette::PlaceholderText);
        loadedColumn->addWidget(note);
        text_ = new QPlainTextEdit(loaded);
        text_->setObjectName(QStringLiteral("messageSourceText"));
        text_->setReadOnly(true);
        // Comes after setReadOnly, which sets interaction flags of its own and would undo the
        // keyboard selection asked for here.
        text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Without wrapping, each line on screen is one line of the source; long ones scroll
        // sideways.
        text_->setLineWrapMode(QPlainTextEdit::NoWrap);
        QFont mono(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        mono.setPixelSize(12);
        text_->setFont(mono);
        loadedColumn->addWidget(text_, 1);
        stack_->addWidget(loaded);
        column->addWidget(content, 1);

        auto *row = new QHBoxLayout;
        row->addStretch(1);
        copy_ = new QPushButton(texts_.actionCopy(), this);
        copy_->setObjectName(QStringLiteral("copyMessageSourceButton"));
        copy_->setProperty("variant", QStringLiteral("text"));
        // Stays off until load() has filled source_; before that a click would put an empty string
        // on the clipboard.
        copy_->setEnabled(false);
        download_ = new QPushButton(texts_.messageSourceDownloadEml(), this);
        download_->setObjectName(QStringLiteral("downloadEmlButton"));
        download_->setProperty("variant", QStringLiteral("text"));
        auto *close = new QPushButton(texts_.actionClose(), this);
        close->setObjectName(QStringLiteral("closeMessageSourceButton"));
        close->setProperty("variant", QStringLiteral("filled"));
        row->addWidget(copy_);
        row->addWidget(download_);
        row->addWidget(close);
        column->addLayout(row);
        connect(copy_, &QPushButton::clicked, this, [this] { copyText(); });
        connect(download_, &QPushButton::clicked, this,
                [this] { kit::startDetached(downloadEml(), lcSource()); });
        connect(close, &QPushButton::clicked, this, [this] {
            // The route is held through a QPointer, so a click after it has gone does nothing.
            if (route_)
                route_->close();
        });
        // Must stay last: a QCoro task runs at once up to its first real wait, so a fetch that is
        // ready or fails straight away touches error_, text_, stack_ and copy_ inside this
        // constructor.
        kit::startDetached(load(), lcSource());
    }

    // The content's preferred 720 by 460 plus room for what surrounds it: 768 by 600 in all.
    QSize sizeHint() const override { return {720 + 48, 460 + 140}; }

private:
    // Fetches the source once and switches the stack to the text or to the error. There is no
    // retry within the page: a failure leaves the error pane up and the copy button off.
    QCoro::Task<> load()
    {
        // Taken before the wait, since `this` may be deleted during it; until `self` has been
        // tested, only locals may be used.
        QPointer<MessageSourcePage> self(this);
        auto repository = repository_;
        std::optional<QString> source;
        std::optional<AppError> failure;
        try {
            source = co_await repository->fetchSource(accountId_, messageId_);
        } catch (...) {
            // Reads the exception being handled, so it has to be called inside the catch block.
            failure = AppError::fromCurrent();
        }
        if (!self)
            co_return;
        // An empty `source` means that the fetch threw, and then `failure` is set, so it can be
        // dereferenced. A source that is an empty string still counts as loaded.
        if (!source) {
            error_->setText(appFailureText(texts_.messageSourceUnavailable(), *failure, texts_));
            stack_->setCurrentWidget(error_);
            co_return;
        }
        source_ = *source;
        text_->setPlainText(source_);
        stack_->setCurrentIndex(2);
        copy_->setEnabled(true);
    }

    void copyText()
    {
        // Copies the string as fetched, not the editor's text, whose document keeps line ends in
        // its own form.
        QGuiApplication::clipboard()->setText(source_);
        if (NoticeHost *host = NoticeHost::ofWindow(this))
            host->showNotice(textNotice(texts_.messageSourceCopied()));
    }

    // Saves the source under a name made from the subject. The notice and the button are handled
    // apart at the end: closing the dialog during the save loses only the button's reset, and the
    // result is still announced if the notice host lives.
    QCoro::Task<> downloadEml()
    {
        // One save at a time: the flag holds from here until the end, also against a call that
        // does not come from the button.
        if (downloading_)
            co_return;
        QPointer<MessageSourcePage> self(this);
        // Looked up now because it needs `this`, which may no longer exist when the notice is due.
        QPointer<NoticeHost> host(NoticeHost::ofWindow(this));
        downloading_ = true;
        download_->setEnabled(false);
        // From here to the end of the save the task works on its own copies, so it can finish
        // after the page is gone.
        const AppL10n texts = texts_;
        auto repository = repository_;
        const QString accountId = accountId_;
        const QString messageId = messageId_;
        QString notice;
        try {
            const std::optional<QString> folder = kit::userSaveFolder();
            // Thrown only to reach the catch below, which gives a missing folder the same notice
            // as a failed download.
            if (!folder)
                throw std::runtime_error("no folder to save into");
            const QString path = kit::safePathIn(*folder, emlFilename(subject_));
            // The writer downloads to the path it is given, not to the final one, and owns copies
            // of all it needs because saveReplacing decides when to call it.
            std::function<QCoro::Task<>(QString)> writer = [repository, accountId, messageId](QString temp) {
                return repository->downloadSource(accountId, messageId, temp);
            };
            co_await kit::saveReplacing(path, std::move(writer));
            notice = texts.attachmentSavedTo(QDir::toNativeSeparators(path));
        } catch (...) {
            notice = texts.messageSourceDownloadFailed();
        }
        if (host)
            host->showNotice(textNotice(notice));
        // Reached after success and failure alike, since the catch block swallows the exception;
        // otherwise the button would stay off after a failed save.
        if (self) {
            self->downloading_ = false;
            self->download_->setEnabled(true);
        }
    }

    QString accountId_;
    QString messageId_;
    std::shared_ptr<MessageRepository> repository_;
    QString subject_;
    QPointer<kit::AppDialogRoute> route_;
    AppL10n texts_;
    // Set in the constructor and owned through Qt's parent chain, like the four pointers after it;
    // none is deleted by hand.
    QStackedLayout *stack_;
    QLabel *error_;
    QPlainTextEdit *text_;
    QPushButton *copy_;
    QPushButton *download_;
    QString source_;
    bool downloading_ = false;
};

} // namespace

QCoro::Task<> showMessageSource(QWidget *context, QString accountId, QString messageId,
                                std::shared_ptr<MessageRepository> repository, QString subject)
{
    const AppL10n texts = readingTexts(context);
    // Captures copies, so the builder does not depend on this function's arguments. The page is
    // made without a parent; whoever calls the builder has to take it over.
    kit::AppDialogBuilder builder = [=](kit::AppDialogRoute &route) {
        return new MessageSourcePage(accountId, messageId, repository, subject, route, texts);
    };
    co_await kit::showAppDialog(context, std::move(builder));
}
