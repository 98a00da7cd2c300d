// The page where the user reports a problem or sends feedback, over the whole window. It
// sends nothing itself: the report goes to the clipboard or, as a mailto link, to the
// system's mail client.
#pragma once

#include "core/api/package_info.h"
#include "core/widgets/window_page.h"

#include <QCoroTask>
#include <QUrl>

#include <memory>
#include <optional>

class DiagnosticPreview;
class QHBoxLayout;
class WindowButtonsRoom;
class SwitchBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
namespace kit {
class Clipboard;
class Launcher;
} // namespace kit

enum class BugReportKind { problem, feedback };

class BugReportPage : public WindowPage {
    Q_OBJECT
public:
    // Empty members are the process's (launcher, clipboard), this build's package and the
    // build's support address.
    struct Services {
        std::shared_ptr<kit::Launcher> launcher;
        std::shared_ptr<kit::Clipboard> clipboard;
        PackageInfoReader packageInfo;
        QString supportAddress;
    };

    explicit BugReportPage(BugReportKind kind, QWidget *parent = nullptr, Services services = {});

    // Covers `context`'s window until closed; the page deletes itself then.
    static BugReportPage *open(QWidget *context, BugReportKind kind, Services services = {});

    BugReportKind kind() const { return kind_; }
    bool includesDiagnostics() const { return includeDiagnostics_; }
    std::optional<QString> version() const { return version_; }
    // The diagnostic block as last drawn; empty while the preview is hidden.
    QString shownDiagnostic() const;

    // The plain-text report: subject, description, the steps when there are any, and the
    // diagnostic block when given.
    static QString composeReport(const QString &subject, const QString &description, const QString &steps,
                                 const std::optional<QString> &diagnostic);
    // The link handed to the mail client. Spaces are written %20 (RFC 6068): several clients
    // show a "+" as it is.
    static QUrl mailtoLink(BugReportKind kind, const QString &address, const QString &subject,
                           const QString &report);

Q_SIGNALS:
    // After each send or copy that passed validation, once its outcome is known.
    void settled();

protected:
    bool holdsTypedText() const override;

private:
    // What the fields hold, as one text: the report sent or copied is no longer only here.
    QString typedText() const;
    QString handedOver_;
    // The page was just placed over the window: its title row keeps clear of the window's
    // buttons from the start.
    void leaveWindowButtons();
    bool validate();
    QString report() const;
    void refreshPreview();
    QCoro::Task<> readVersion();
    QCoro::Task<> sendByEmail();
    void copyReport();

    BugReportKind kind_;
    Services services_;
    bool includeDiagnostics_;
    std::optional<QString> version_;
    QLabel *title_ = nullptr;
    QLineEdit *subject_ = nullptr;
    QLabel *subjectError_ = nullptr;
    QPlainTextEdit *description_ = nullptr;
    QLabel *descriptionError_ = nullptr;
    QPlainTextEdit *steps_ = nullptr;
    SwitchBox *diagToggle_ = nullptr;
    DiagnosticPreview *preview_ = nullptr;
    QHBoxLayout *titleRow_ = nullptr;
    WindowButtonsRoom *buttonsRoom_ = nullptr;
};
