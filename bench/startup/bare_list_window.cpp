// The reference of the start-up benchmark: a bare Qt window with a 1,000-row list. It
// announces its first drawn frame on stderr like the mail client does, then stays open
// until it is stopped.
#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QListView>
#include <QStringListModel>
#include <QTimer>

#include <cstdio>

namespace {

class FirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // When the paint starts (for a driver that follows the screen).
            std::fprintf(stderr, "bare-startup rows-paint epoch-ms=%lld\n",
                         static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
            std::fflush(stderr);
            // Once the frame being painted has been handed to the window system.
            QTimer::singleShot(0, [] {
                std::fprintf(stderr, "bare-startup first-frame epoch-ms=%lld\n",
                             static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
                std::fflush(stderr);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList rows;
    rows.reserve(1000);
    for (int i = 0; i < 1000; ++i)
        rows << QStringLiteral("Message %1 — sender%1@example.test — subject of message %1").arg(i + 1);
    QStringListModel model(rows);
    QListView view;
    view.setWindowTitle(QStringLiteral("bare-list-window"));
    view.setUniformItemSizes(true);
    view.setModel(&model);
    FirstPaint probe;
    view.viewport()->installEventFilter(&probe);
    view.resize(1400, 900);
    view.show();
    return app.exec();
}
