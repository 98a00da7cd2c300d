#include "core/widgets/window_page.h"

#include <QEvent>
#include <QKeyEvent>

WindowPage::WindowPage(QWidget *window) : QWidget(window) {}

void WindowPage::cover(WindowPage *page)
{
    QWidget *window = page->parentWidget();
    page->setGeometry(window->rect());
    window->installEventFilter(page);
    page->show();
    page->raise();
    page->setFocus();
}

bool WindowPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void WindowPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        exit();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WindowPage::exit()
{
    hide();
    Q_EMIT closed();
    deleteLater();
}
