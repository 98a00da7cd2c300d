/*
 * Lays out the about section and runs the work behind it. The constructor fills in absent
 * services, builds the rows and starts readPackage(); a click on the update row starts
 * checkForUpdate(), and the install button hands the found address to install(). What the
 * coroutines learn goes into package_, checking_ and result_, and render() turns those three into
 * what the widgets show, so a change to them has to be followed by render(). The section can close
 * during an await, so each coroutine tests a QPointer before touching it again.
 */
#include "features/settings/presentation/about_section.h"
#include "core/hub/desktop_hand_off.h"
#include "kit/safe_html/untrusted_text.h"

#include "core/desktop/app_update/update_checker.h"
#include "core/widgets/dialog_page.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/snack_bar_sink.h"
#include "core/widgets/theme_follower.h"
#include "core/widgets/theme_roles.h"
#include "features/settings/presentation/settings_tile.h"
#include "features/support/presentation/bug_report_page.h"
#include "kit/http/local_http_url.h"
#include "kit/icons.h"
#include "kit/launcher/launcher.h"
#include "kit/service_registry.h"
#include "kit/start_detached.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcAboutSection, "AboutSection")

QLabel *aboutSectionIcon(const QString &name, QWidget *parent)
{
    auto *icon = new QLabel(parent);
    icon->setFixedSize(24, 24);
    icon->setAlignment(Qt::AlignCenter);
    setThemedIcon(icon, name, 22, &ThemeRoles::onSurfaceVariant);
    return icon;
}

// Title and subtitle of a row, in a column that takes the row's free room.
QLabel *aboutSectionTexts(QHBoxLayout *row, QWidget *parent, const QString &title, const QString &subtitle)
{
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(wrappedPlainLabel(title, parent));
    QLabel *sub = wrappedPlainLabel(subtitle, parent);
    sub->setForegroundRole(QPalette::PlaceholderText);
    // A hidden label takes no room in the column, so a row without a subtitle keeps its title
    // vertically centred.
    sub->setVisible(!subtitle.isEmpty());
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    return sub;
}

} // namespace

AboutSection::AboutSection(QWidget *parent, Services services)
    : QWidget(parent), services_(std::move(services))
{
    // The default asks the registry again at each call of checker(), so checkForUpdate() works
    // with the checker registered at that moment.
    if (!services_.checker)
        services_.checker = [] { return kit::diOrNull<UpdateChecker>(); };
    if (!services_.packageInfo)
        services_.packageInfo = &PackageInfo::read;
    if (!services_.launcher)
        services_.launcher = kit::Launcher::current();
    if (!services_.reportProblem)
        services_.reportProblem = [](QWidget *context) {
            BugReportPage::open(context, BugReportKind::problem);
        };

    setObjectName(QStringLiteral("aboutSection"));
    const AppL10n t = viewTexts(parent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    auto *app = new QWidget(this);
    app->setObjectName(QStringLiteral("settingsAboutApp"));
    auto *appRow = new QHBoxLayout(app);
    appRow->setContentsMargins(0, 8, 8, 8);
    appRow->setSpacing(16);
    appRow->addWidget(aboutSectionIcon(QStringLiteral("info"), app), 0, Qt::AlignVCenter);
    appSubtitle_ = aboutSectionTexts(appRow, app, t.appTitle(), t.settingsAboutSubtitle());
    appSubtitle_->setObjectName(QStringLiteral("settingsAboutSubtitle"));
    column->addWidget(app);

    // Decided once, here: a checker registered after construction adds no update row.
    if (checker()) {
        auto *tile = new SettingsTile(QStringLiteral("settingsUpdateTile"), this);
        tile->row()->setSpacing(16);
        updateIcon_ = aboutSectionIcon(QStringLiteral("system_update"), tile);
        tile->row()->addWidget(updateIcon_, 0, Qt::AlignVCenter);
        // In the icon's place while a check runs.
        updateRing_ = new ProgressRing(24, 2.5, tile);
        updateRing_->setObjectName(QStringLiteral("settingsUpdateProgress"));
        updateRing_->hide();
        // Ring and icon are both 24 wide and sit side by side in the row; render() shows one of
        // the two, so the texts do not shift when a check starts or ends.
        tile->row()->insertWidget(tile->row()->indexOf(updateIcon_), updateRing_, 0, Qt::AlignVCenter);
        updateSubtitle_ = aboutSectionTexts(tile->row(), tile, t.settingsUpdateTitle(),
                                            t.settingsUpdateCheckHint());
        updateSubtitle_->setObjectName(QStringLiteral("settingsUpdateSubtitle"));
        installButton_ = appDialogButton(t.settingsUpdateInstall(), QStringLiteral("filled"), tile,
                                         QStringLiteral("settingsUpdateInstall"));
        installButton_->hide();
        connect(installButton_, &QPushButton::clicked, this, [this] {
            // The click reads result_ afresh, and install() takes the address by value: a check
            // started later resets result_ while the install may still be waiting.
            if (result_)
                if (const auto *available = std::get_if<UpdateAvailable>(&*result_))
                    kit::startDetached(install(available->downloadUrl), lcAboutSection());
        });
        tile->row()->addWidget(installButton_, 0, Qt::AlignVCenter);
        updateArrow_ = aboutSectionIcon(QStringLiteral("chevron_right"), tile);
        tile->row()->addWidget(updateArrow_, 0, Qt::AlignVCenter);
        connect(tile, &SettingsTile::clicked, this,
                [this] { kit::startDetached(checkForUpdate(), lcAboutSection()); });
        updateTile_ = tile;
        column->addWidget(tile);
    }

    auto *report = new SettingsTile(QStringLiteral("settingsReportBug"), this);
    report->row()->setSpacing(16);
    report->row()->addWidget(aboutSectionIcon(QStringLiteral("bug_report"), report), 0, Qt::AlignVCenter);
    aboutSectionTexts(report->row(), report, t.bugReportTitreProbleme(), QString());
    report->row()->addWidget(aboutSectionIcon(QStringLiteral("chevron_right"), report), 0, Qt::AlignVCenter);
    connect(report, &SettingsTile::clicked, this, [this] { services_.reportProblem(this); });
    column->addWidget(report);

    // Needs the widgets built above, and puts the install button, arrow and ring in their starting
    // state before any answer arrives.
    render();
    kit::startDetached(readPackage(), lcAboutSection());
}

bool AboutSection::mayOpenInstaller(const QString &address)
{
    // Strict parsing rejects a malformed address, where the tolerant mode would repair it into
    // something other than what was given.
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && kit::isHttpsOrLocalHttp(url);
}

std::shared_ptr<UpdateChecker> AboutSection::checker() const
{
    return services_.checker ? services_.checker() : nullptr;
}

void AboutSection::render()
{
    const AppL10n t = viewTexts(this);
    // Until the package is read, the subtitle keeps the description set by the constructor.
    if (package_)
        appSubtitle_->setText(t.settingsAboutVersion(package_->version, package_->buildNumber));
    // Without an update row the pointers used below are still null.
    if (!updateTile_)
        return;
    updateTile_->setEnabled(!checking_);
    updateIcon_->setVisible(!checking_);
    updateRing_->setVisible(checking_);
    QString subtitle;
    bool available = false;
    // No result means either that a check is running or that none has been made yet; checking_
    // tells the two apart.
    if (!result_) {
        subtitle = checking_ ? t.settingsUpdateChecking() : t.settingsUpdateCheckHint();
    } else if (const auto *failed = std::get_if<UpdateCheckFailed>(&*result_)) {
        subtitle = failed->message;
    } else if (const auto *newer = std::get_if<UpdateAvailable>(&*result_)) {
        subtitle = t.settingsUpdateAvailable(newer->manifest.version);
        available = true;
    } else {
        subtitle = t.settingsUpdateUpToDate();
    }
    // The version and the failure message can carry text from outside, where direction controls
    // could reorder the line as it is displayed.
    updateSubtitle_->setText(kit::withoutBidiControls(subtitle));
    installButton_->setVisible(available);
    updateArrow_->setVisible(!available);
}

QCoro::Task<> AboutSection::readPackage()
{
    QPointer<AboutSection> self(this);
    // The reader is copied into the coroutine, so the callable outlives services_ if the section
    // is destroyed during the wait.
    PackageInfoReader reader = services_.packageInfo;
    try {
        PackageInfo info = co_await reader();
        if (!self)
            co_return;
        package_ = std::move(info);
        render();
    } catch (...) {
        // The row keeps the description.
    }
}

QCoro::Task<> AboutSection::checkForUpdate()
{
    std::shared_ptr<UpdateChecker> found = checker();
    // A second click during a check does nothing. The flag is set before the first await, so two
    // checks cannot overlap.
    if (!found || checking_)
        co_return;
    checking_ = true;
    // The old result has to go first: render() prefers a result to checking_ for the subtitle, and
    // would otherwise keep the install button visible during the new check.
    result_.reset();
    render();
    QPointer<AboutSection> self(this);
    UpdateStatus status = co_await found->check();
    if (!self)
        co_return; // closed meanwhile: the result is dropped
    checking_ = false;
    result_ = std::move(status);
    render();
    Q_EMIT settled();
}

QCoro::Task<> AboutSection::install(QString address)
{
    QPointer<AboutSection> self(this);
    const SnackBarSink notices = SnackBarSink::of(this);
    // The same text answers a refused address and goes along with an accepted one, so a click on
    // install is not met with silence when the address fails the test below.
    const QString failed = viewTexts(this).settingsUpdateOpenFailed();
    // Only a secure download is handed on: the manifest is read without authentication, and
    // any other scheme would have the system open or run what it names.
    if (mayOpenInstaller(address))
        co_await DesktopHandOff::openUrl(this, services_.launcher, QUrl(address, QUrl::StrictMode),
                                         kit::LaunchMode::externalApplication, failed);
    else
        notices.show(failed);
    if (!self)
        co_return;
    Q_EMIT settled();
}
