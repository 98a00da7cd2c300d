// The collapsed ribbon: one row of the most used commands in a rounded card, and the button
// that opens the full ribbon again.
#pragma once

#include <QFrame>

namespace ribbon {

class MailRibbon;

class SimplifiedRibbon : public QFrame {
    Q_OBJECT
public:
    explicit SimplifiedRibbon(MailRibbon *ribbon);

private:
    void followContext();

    MailRibbon *ribbon_;
    QWidget *compose_;
    QWidget *composeMenu_;
};

} // namespace ribbon
