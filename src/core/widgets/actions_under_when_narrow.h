// A row of a panel holds its lead (an icon, its texts) and its actions on one line while the
// width leaves the lead a readable room beside them; when it does not, the actions go on a
// line of their own under the lead, and back beside it once the row is wide enough. A narrow
// panel (an 800 px window, the longer French texts) then never scrolls sideways for a row.
#pragma once

#include <QObject>

class QBoxLayout;
class QHBoxLayout;
class QWidget;

class ActionsUnderWhenNarrow : public QObject {
public:
    // `row`'s layout holds `beside` (the lead, then the actions) above `under` (empty until the
    // actions move there). `leadRoom` is the width the lead needs beside the actions: its
    // fixed pieces, their gaps and a readable width of text. `holdsHeight`: the row sets its
    // least height to what its lines need at its width, for a list that places its rows by it;
    // off where the layout around asks the row's height for its width itself.
    ActionsUnderWhenNarrow(QWidget *row, QHBoxLayout *beside, QHBoxLayout *under, QWidget *actions,
                           int leadRoom, bool holdsHeight = true);

    // The usual shape: `row` gets a column of `beside` (with `margins`) above a line for the
    // actions aligned with the lead's texts (`underIndent` from the left); the caller fills
    // `beside` with the lead and then calls `place` with its actions.
    struct Lines {
        QHBoxLayout *beside;
        QHBoxLayout *under;
    };
    static Lines linesOf(QWidget *row, const QMargins &margins, int spacing, int underIndent);
    static void place(QWidget *row, const Lines &lines, QWidget *actions, int leadRoom,
                      bool holdsHeight = true);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QHBoxLayout *beside_;
    QHBoxLayout *under_;
    QWidget *actions_;
    int leadRoom_;
    bool holdsHeight_;
};
