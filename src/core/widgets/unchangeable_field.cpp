#include "core/widgets/unchangeable_field.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>

namespace {

void mark(QWidget *field)
{
    field->setFocusPolicy(Qt::ClickFocus);
    field->setProperty(kUnchangeableProperty, true);
    // A property selector is read when the widget is polished: a field already shown takes
    // the look only once polished again.
    field->style()->unpolish(field);
    field->style()->polish(field);
    field->update();
}

} // namespace

void makeUnchangeable(QLineEdit *field)
{
    field->setReadOnly(true);
    mark(field);
}

void makeUnchangeable(QPlainTextEdit *field)
{
    field->setReadOnly(true);
    mark(field);
}
