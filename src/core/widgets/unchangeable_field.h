// A field that shows what a record holds but that the change being made cannot carry: it takes
// no typing, wears the theme's look for such fields (a filled background, a dashed border, no
// focus frame) and is passed over by Tab (a click still selects its text to copy). Display
// text that merely cannot be typed into (a source view, a field locked while a save runs) is
// not such a field and keeps the ordinary look.
#pragma once

class QLineEdit;
class QPlainTextEdit;

// The property the theme's style sheet keys the look on.
inline constexpr char kUnchangeableProperty[] = "unchangeable";

void makeUnchangeable(QLineEdit *field);
void makeUnchangeable(QPlainTextEdit *field);
