// The body of one opened message: HTML through the safe browser (remote images only with
// consent, detected dates as links, a light canvas in the dark theme), plain text with its
// dates as links, or a "no content" line.
#pragma once

#include "features/messages/domain/message_detail.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
struct DetectedDate;

namespace kit {
class SafeTextBrowser;
}

class MessageBodyView : public QWidget {
    Q_OBJECT
public:
    // The text scale is given here when it is known: the body is then parsed and laid out
    // once at it, not first at 1.
    explicit MessageBodyView(MessageDetail message, QWidget *parent = nullptr, double textScale = 1.0);

    // Multiplies the body's text size (1.0 leaves it as it is).
    void setTextScale(double factor);

    kit::SafeTextBrowser *browser() const { return browser_; }
    bool showsImages() const;
    bool onLightCanvas() const;

    // Runs a tapped link as the body does: a date opens the event sheet, anything else goes
    // to the external opener when it may be opened.
    QCoro::Task<> activateLink(QUrl url);

Q_SIGNALS:
    // A detected date was chosen (the event sheet opens for it).
    void dateChosen(const DetectedDate &date);

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void render();
    bool isDark() const;
    QString preparedHtml() const;
    bool hasRemoteImages() const;
    QWidget *buildToggle();
    QWidget *buildBanner();
    QCoro::Task<> trustSender(bool wholeDomain);
    void showNotice(const QString &text);

    MessageDetail message_;
    // The two per-view choices; unset until the user makes them.
    std::optional<bool> lightCanvasChoice_;
    std::optional<bool> showImagesChoice_;
    // Text whose size the mail's styles set follows the scale too, not only the default font.
    void scaleSizedText();
    void applyScaledFont();

    double textScale_ = 1.0;
    QFont baseFont_;

    QVBoxLayout *column_ = nullptr;
    QPushButton *toggle_ = nullptr;
    QWidget *banner_ = nullptr;
    QFrame *canvas_ = nullptr;
    kit::SafeTextBrowser *browser_ = nullptr;
    QLabel *empty_ = nullptr;
    bool rendering_ = false;
};
