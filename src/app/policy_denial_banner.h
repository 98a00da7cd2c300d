// While the organisation's access policy refuses the session, a strip above every page
// explains why and offers a retry.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class SessionCubit;

class PolicyDenialBanner : public QWidget {
    Q_OBJECT
public:
    static inline const QString kFallback = QStringLiteral("Accès refusé par la politique de votre organisation.");

    PolicyDenialBanner(SessionCubit *session, QWidget *child, QWidget *parent = nullptr);

    bool isStripShown() const;
    QString message() const;

private:
    void render();

    SessionCubit *session_;
    QWidget *strip_;
    QLabel *icon_;
    QLabel *text_;
    QPushButton *retry_;
};
