// While the organisation's access policy refuses the session, a strip above every page
// explains why and offers a retry.
#pragma once

#include <QColor>
#include <QWidget>

class QLabel;
class QPushButton;
class QVariantAnimation;
class SessionCubit;

class PolicyDenialBanner : public QWidget {
    Q_OBJECT
public:
    static inline const QString kFallback = QStringLiteral(
        "Accès refusé par la politique de votre organisation.");
    static inline const QString kRetryText = QStringLiteral("Réessayer");

    PolicyDenialBanner(SessionCubit *session, QWidget *child, QWidget *parent = nullptr);

    bool isStripShown() const;
    QString message() const;
    // The strip's colour now (it moves to a new theme's colour over 200 ms).
    QColor stripColor() const { return stripColor_; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();
    void retry();
    void paintStrip(const QColor &background);

    SessionCubit *session_;
    QWidget *strip_;
    QLabel *icon_;
    QLabel *text_;
    QPushButton *retry_;
    QVariantAnimation *colorAnimation_;
    QColor stripColor_;
    QColor targetColor_;
    QColor foreground_;
};
