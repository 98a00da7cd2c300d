// The side pane's calendars: a view over CalendarListModel, as tall as its rows (the pane
// scrolls around it), painting only the rows in sight.
#pragma once

#include <QListView>

class CalendarListModel;

class CalendarListView : public QListView {
    Q_OBJECT
public:
    explicit CalendarListView(CalendarListModel *model, QWidget *parent = nullptr);

    CalendarListModel *calendars() const { return model_; }
    // Where the row of an automation key ("calendarPick-<id>") stands, in this widget's
    // coordinates; empty when there is none.
    QRect rowRect(const QString &key) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The current row moved (keyboard): the pane brings it into sight.
    void currentRowMoved(const QRect &rowInView);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fitHeight();

    CalendarListModel *model_;
};
