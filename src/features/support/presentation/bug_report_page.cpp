#include "features/support/presentation/bug_report_page.h"

#include "core/widgets/provided.h"
#include "kit/icons.h"
#include "l10n/l10n.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

AppL10n textsFor(const QWidget *context)
{
    if (const L10n *l10n = provided<L10n>(context))
        return l10n->current();
    return L10n().current();
}

} // namespace

BugReportPage::BugReportPage(BugReportKind kind, QWidget *parent) : QWidget(parent), kind_(kind)
{
    setObjectName(QStringLiteral("bugReportPage"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setFocusPolicy(Qt::StrongFocus);
    const AppL10n t = textsFor(parent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("bugReportBack"));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    back->setToolTip(t.actionClose());
    back->setIcon(kit::Icons::icon(QStringLiteral("arrow_back"), palette().color(QPalette::WindowText), 20));
    back->setIconSize(QSize(20, 20));
    back->setMinimumSize(36, 36);
    connect(back, &QToolButton::clicked, this, &BugReportPage::exit);
    row->addWidget(back);
    title_ = new QLabel(kind == BugReportKind::feedback ? t.bugReportTitreCommentaire()
                                                        : t.bugReportTitreProbleme(),
                        bar);
    title_->setObjectName(QStringLiteral("bugReportTitle"));
    title_->setTextFormat(Qt::PlainText);
    QFont font = title_->font();
    font.setPixelSize(20);
    font.setWeight(QFont::DemiBold);
    title_->setFont(font);
    row->addWidget(title_, 1);
    column->addWidget(bar);
    column->addStretch(1);
}

BugReportPage *BugReportPage::open(QWidget *context, BugReportKind kind)
{
    QWidget *window = context->window();
    auto *page = new BugReportPage(kind, window);
    page->setGeometry(window->rect());
    window->installEventFilter(page);
    page->show();
    page->raise();
    page->setFocus();
    return page;
}

bool BugReportPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void BugReportPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        exit();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BugReportPage::exit()
{
    hide();
    Q_EMIT closed();
    deleteLater();
}
