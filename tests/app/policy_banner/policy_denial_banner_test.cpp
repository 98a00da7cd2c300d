// The access-policy strip over a real session holder and the local server's policy mode.
#include "app/policy_denial_banner.h"
#include "app/theme/mail_theme.h"
#include "features/auth/application/session_cubit.h"
#include "support/hang_guard.h"
#include "support/session_fixture.h"
#include "support/task_outcome.h"
#include "support/test_group.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using Keys = SecureTokenStorage;

namespace {
const QString kNetworkText = QStringLiteral(
    "Accès refusé par la politique de votre organisation : ce réseau n'est pas "
    "autorisé. Reconnectez-vous depuis un réseau autorisé.");
const QString kEnrolText = QStringLiteral(
    "Votre organisation exige la double authentification : enrôlez un facteur "
    "MFA depuis votre espace DozozAdove, puis réessayez.");
} // namespace

class PolicyDenialBannerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> s;
    std::unique_ptr<SessionCubit> cubit;
    std::unique_ptr<PolicyDenialBanner> banner;
    QPointer<QWidget> page;

    QString shownText() const
    {
        return banner->findChild<QLabel *>(QStringLiteral("policyDenialMessage"))->text();
    }
    QPushButton *retryButton() const
    {
        return banner->findChild<QPushButton *>(QStringLiteral("policyDenialRetry"));
    }
    void retryAndWait()
    {
        const int before = s->requests("POST", SessionFixture::kExchange).size();
        retryButton()->click();
        QTRY_COMPARE(s->requests("POST", SessionFixture::kExchange).size(), before + 1);
    }

private Q_SLOTS:
    void init()
    {
        QApplication::setPalette(MailTheme::forMode(QStringLiteral("light")));
        s = std::make_unique<SessionFixture>();
        const QString user = s->userId(SessionFixture::kDemo);
        s->store->set(Keys::kAccessTokenKey, s->auth().issueAccessToken(user));
        s->store->set(Keys::kAppTokenKey, s->auth().issueAppToken(user, SessionFixture::kDeviceName).token);
        cubit = std::make_unique<SessionCubit>(s->repository, SessionCubit::Hook());
        page = new QWidget;
        banner = std::make_unique<PolicyDenialBanner>(cubit.get(), page);
        banner->resize(900, 600);
        banner->show();
    }
    void cleanup()
    {
        banner.reset();
        cubit.reset();
        s.reset();
    }

    void noRefusalNoStrip()
    {
        QVERIFY(!banner->isStripShown());
        awaitResult(cubit->checkSession());
        QCOMPARE(cubit->state(), SessionStatus::authenticated);
        QVERIFY(!banner->isStripShown());
        QVERIFY(page->isVisible());
        QCOMPARE(banner->message(), PolicyDenialBanner::kFallback);
    }

    // The organisation's refusal, its text, a retry that meets another refusal, and the
    // retry that succeeds once the refusal is lifted.
    void refusalThenRetry()
    {
        s->auth().setPolicyDenial(QStringLiteral("access_policy_denied"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Session refusee"));
        awaitResult(cubit->checkSession());
        QVERIFY(banner->isStripShown());
        QCOMPARE(shownText(), kNetworkText);
        QCOMPARE(retryButton()->text(), QStringLiteral("Réessayer"));
        QVERIFY(page->isVisible());
        QVERIFY(page->y() > 0);
        QVERIFY(s->store->contains(Keys::kAccessTokenKey));

        s->auth().setPolicyDenial(QStringLiteral("mfa_enrollment_required"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Session refusee"));
        retryAndWait();
        QTRY_COMPARE(shownText(), kEnrolText);
        QVERIFY(banner->isStripShown());

        s->auth().setPolicyDenial(QString());
        retryAndWait();
        QTRY_VERIFY(!banner->isStripShown());
        QCOMPARE(cubit->state(), SessionStatus::authenticated);
        QTRY_COMPARE(page->y(), 0); // the layout follows on the next turn of the loop
    }

    // The strip takes the error-container colour of the theme in use and moves to the new
    // one over 200 ms when the theme changes.
    void stripColourFollowsTheTheme()
    {
        s->auth().setPolicyDenial(QStringLiteral("access_policy_denied"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Session refusee"));
        awaitResult(cubit->checkSession());
        QCOMPARE(banner->stripColor(), MailTheme::light().colors().errorContainer);
        QApplication::setPalette(MailTheme::forMode(QStringLiteral("dark")));
        // The change reaches the strip at once and starts from the old colour: a look after a
        // wait could find the move already over on a busy machine.
        QVERIFY(banner->stripColor() != MailTheme::dark().colors().errorContainer);
        QTRY_COMPARE_WITH_TIMEOUT(banner->stripColor(), MailTheme::dark().colors().errorContainer,
                                  hang_guard::kLimitMs);
        QApplication::setPalette(MailTheme::forMode(QStringLiteral("light")));
        QTRY_COMPARE_WITH_TIMEOUT(banner->stripColor(), MailTheme::light().colors().errorContainer,
                                  hang_guard::kLimitMs);
    }
};

RZ_TEST_CLASS(PolicyDenialBannerTest)
#include "policy_denial_banner_test.moc"
