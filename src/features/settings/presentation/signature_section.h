// The settings page editing the default account's signature: a form that builds a signature
// model, or raw HTML for a signature the form cannot read back, with a live preview. Raw HTML
// may come from another client, so its preview goes through the safe document like mail does.
#pragma once

#include "features/settings/application/mail_settings_state.h"
#include "features/settings/domain/signature_model.h"
#include "features/settings/presentation/mail_settings_outcome.h"
#include "features/settings/presentation/signature_logo.h"
#include "kit/safe_html/outside_text.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <array>

class CappedTextEdit;
class MailSettingsCubit;
class QAbstractButton;
class SegmentedChoice;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class SignaturePreview;
namespace kit {
class SafeTextBrowser;
}

class SignatureSection : public QWidget {
    Q_OBJECT
public:
    static inline const QStringList kAccentPalette{QStringLiteral("#0F6CBD"), QStringLiteral("#107C41"),
                                                   QStringLiteral("#C4314B"), QStringLiteral("#5B2E91"),
                                                   QStringLiteral("#201F1E")};

    // The most the raw HTML field shows and accepts.
    static constexpr int kRawMaxChars = 65536;

    // Follows `cubit`'s later loaded states by itself; the dialog builds it once. Logos are
    // picked through kit::FilePicker::current().
    SignatureSection(QWidget *parent, MailSettingsCubit *cubit, const MailSettingsLoaded &loaded);

    // A new state of the holder: only `saving` is taken, the edits stay.
    void setLoaded(const MailSettingsLoaded &loaded);

    const SignatureModel &model() const { return model_; }
    bool rawMode() const { return rawMode_; }
    kit::SafeTextBrowser *rawPreview() const { return rawPreview_; }

Q_SIGNALS:
    // A pick of a logo ended (taken, refused or cancelled).
    void logoSettled();

private:
    QCoro::Task<> pickLogo();
    void measureStoredLogo();
    void setModel(const SignatureModel &model);
    void syncFields();
    void showRaw(const kit::OutsideText &stored);
    void toggleRaw();
    void save();
    void clear();
    void render();
    void renderLogoBox();
    void renderPreview();

    QPointer<MailSettingsCubit> cubit_;
    MailSettingsLoaded loaded_;
    MailSettingsOutcome outcome_;
    SignatureModel model_;
    // The form of the signature as stored, when it has one: while model_ is the same, a save
    // sends the stored text as it came.
    std::optional<SignatureModel> storedModel_;
    bool rawMode_ = false;
    bool picking_ = false;
    std::optional<QString> logoError_;
    signature_logo::Cache logoCache_;

    QLabel *hint_ = nullptr;
    QPushButton *toggle_ = nullptr;
    CappedTextEdit *raw_ = nullptr;
    QLabel *rawCut_ = nullptr;
    QWidget *form_ = nullptr;
    std::array<QLineEdit *, 6> fields_{};
    QToolButton *logoBox_ = nullptr;
    QPushButton *logoClear_ = nullptr;
    QLabel *logoErrorLabel_ = nullptr;
    SegmentedChoice *layouts_ = nullptr;
    QList<QToolButton *> accentDots_;
    QWidget *previewBox_ = nullptr;
    QLabel *previewEmpty_ = nullptr;
    kit::SafeTextBrowser *rawPreview_ = nullptr;
    SignaturePreview *formPreview_ = nullptr;
    QPushButton *saveButton_ = nullptr;
    QPushButton *clearButton_ = nullptr;
};
