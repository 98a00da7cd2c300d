// Every single-line field of the program opens on the start of its text: a text given from code
// to a field that is not being typed in (a reply's subject, a rename, a value read back) shows
// its first characters, not the end Qt leaves the cursor at. Typing is left as it is: a field
// that gets the keyboard focus other than by a click puts the cursor back at the end, where
// typing went before.
#pragma once

#include <QObject>

class QLineEdit;

namespace kit {

class LineEditStart : public QObject {
    Q_OBJECT
public:
    // Watches every field of the application from now on; once per process.
    static void install();
    // The rule applied to one field now (a field shown before the rule was installed).
    static void showStart(QLineEdit *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit LineEditStart(QObject *parent);
    void watch(QLineEdit *field);
};

} // namespace kit
