// A field filled with a value as the server stores it (a card's or an event's text): it shows
// the value without its bidirectional controls, and gives the stored value back, exactly as it
// came, as long as the person has not changed what the field shows. Opening an editor and saving
// it untouched then stores nothing new; what the person types is taken as typed.
#pragma once

#include <QString>

#include <optional>

class QLineEdit;
class QPlainTextEdit;

void showStoredText(QLineEdit *field, const QString &stored);
void showStoredText(QPlainTextEdit *field, const QString &stored);

// The stored value while the field shows what showStoredText put there; nothing once the
// person changed it, or when the field was not filled that way.
std::optional<QString> unchangedStoredText(const QLineEdit *field);
std::optional<QString> unchangedStoredText(const QPlainTextEdit *field);
