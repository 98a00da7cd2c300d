// A label for server or user data: shown as plain text, never as markup, and without the
// bidirectional controls (kit::withoutBidiControls). A text set later goes through that call too.
#pragma once

#include <QFont>

class QLabel;
class QString;
class QWidget;

// Plain text that wraps at the label's width.
QLabel *wrappedPlainLabel(const QString &text, QWidget *parent);

// Plain text in a pixel size and weight, on one line or wrapping at the label's width.
enum class PlainLabelWrap { none, wrap };
QLabel *sizedPlainLabel(const QString &text, QWidget *parent, int pixelSize,
                        QFont::Weight weight = QFont::Normal, PlainLabelWrap wrap = PlainLabelWrap::wrap);
