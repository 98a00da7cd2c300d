// One message over the whole window for comfortable reading: subject, sender and body in a
// centred column, the body's text stepped between 100 % and 200 %.
#pragma once

#include "features/messages/domain/message_detail.h"

#include "core/widgets/window_page.h"

#include <array>

class ElidedLabel;
class MessageBodyView;
class QLabel;
class QToolButton;
class WindowButtonsRoom;

class ImmersiveReaderPage : public WindowPage {
    Q_OBJECT
public:
    static constexpr std::array<double, 5> kSteps{1.0, 1.25, 1.5, 1.75, 2.0};
    static constexpr int kStartIndex = 1;
    static constexpr int kColumnWidth = 720;

    explicit ImmersiveReaderPage(MessageDetail message, QWidget *parent = nullptr);

    // Covers `context`'s window until closed; the page deletes itself then.
    static ImmersiveReaderPage *open(QWidget *context, MessageDetail message);

    int zoomIndex() const { return index_; }
    double scale() const { return kSteps[size_t(index_)]; }
    // The body's text scale: the ambient one times the chosen step.
    double bodyTextScale() const { return ambientScale_ * scale(); }
    // The system's text scale the body starts from (1.0 unless the platform enlarges text).
    void setAmbientScale(double factor);
    MessageBodyView *body() const { return body_; }

    // "Name <address>", or the address alone when the name is blank.
    static QString senderLine(const MessageDetail &message);

private:
    void step(int delta);
    void applyScale();
    void retranslate();

    MessageDetail message_;
    int index_ = kStartIndex;
    double ambientScale_ = 1.0;
    QToolButton *close_ = nullptr;
    ElidedLabel *title_ = nullptr;
    QToolButton *smaller_ = nullptr;
    QLabel *scaleLabel_ = nullptr;
    QToolButton *larger_ = nullptr;
    QLabel *subject_ = nullptr;
    MessageBodyView *body_ = nullptr;
    WindowButtonsRoom *buttonsRoom_ = nullptr;
};
