// The program's rules for outside text, kept for every widget at once rather than by each
// view: names from the server reach labels, buttons and tooltips all over the program.
// - A tooltip is only ever text. Qt guesses rich text for a tooltip that looks like markup and
//   lays it out in a document of its own, which reads any local file an <img> names (and
//   never ends on /dev/zero).
// - Texts are shown without bidirectional controls (withoutBidiControls), with which a name
//   shows its characters in another order than they are and pulls the text after it into the
//   reversed run: the texts of labels, buttons, tooltips, line edits (a password field
//   excepted), combo boxes' entries and menus' entries, and the rows of item views left to
//   Qt's default delegate.
// Rows painted by a delegate of our own and widgets that draw their own text are not seen
// here: they take the text through elidedRowText (or withoutBidiControls) where they draw it.
// Rich text editors keep what they hold: what they load from outside passes
// withoutBidiControls there.
#pragma once

#include <QObject>

namespace kit {

class UntrustedTextFilter : public QObject {
    Q_OBJECT
public:
    // Puts the rules on the running application; later calls do nothing.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

} // namespace kit
