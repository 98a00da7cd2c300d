#include "core/widgets/message_drag_data.h"
#include "support/test_group.h"

#include <QMimeData>
#include <QtTest>

#include <memory>

class MessageDragDataTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The row's id goes through the drag unchanged; a drag of anything else is no message.
    void roundTrip()
    {
        std::unique_ptr<QMimeData> mime(MessageDragData{QStringLiteral("m-1/é")}.toMimeData());
        QCOMPARE(MessageDragData::fromMimeData(mime.get()), MessageDragData{QStringLiteral("m-1/é")});
        QMimeData other;
        other.setText(QStringLiteral("m-1"));
        QVERIFY(!MessageDragData::fromMimeData(&other));
        QVERIFY(!MessageDragData::fromMimeData(nullptr));
    }
};

RZ_TEST_CLASS(MessageDragDataTest)
#include "message_drag_data_test.moc"
