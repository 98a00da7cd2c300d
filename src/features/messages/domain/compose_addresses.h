// The address texts of the compose window: how a field's text splits into addresses, and
// which addresses the compose window accepts for sending.
#pragma once

#include <QString>
#include <QStringList>

namespace ComposeAddresses {

// Splits at every "," and ";", trims each piece and drops empty ones; order and duplicates
// are kept.
QStringList parse(const QString &text);

// One at sign, no blank, and a dot in the part after the at sign.
bool isValidEmail(const QString &address);

} // namespace ComposeAddresses
