// A label for server or user data: shown as plain text, never as markup.
#pragma once

class QLabel;
class QString;
class QWidget;

// Plain text that wraps at the label's width.
QLabel *wrappedPlainLabel(const QString &text, QWidget *parent);
