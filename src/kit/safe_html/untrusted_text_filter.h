// The program's rules for tooltips and default rows, kept for every widget at once rather than
// by each view:
// - A tooltip is only ever text. Qt guesses rich text for a tooltip that looks like markup and
//   lays it out in a document of its own, which reads any local file an <img> names (and
//   never ends on /dev/zero). Its text is shown without bidirectional controls.
// - The rows of item views left to Qt's default delegate are drawn without bidirectional
//   controls (the model's data is left as it is).
// Nothing else is rewritten here: outside text is cleaned where it enters a view (see
// untrusted_text.h), and what the person types in a field is never touched.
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
