// The file name under which a message's source is saved.
#pragma once

#include <QString>

// Letters and digits of any script, "-" and "_" kept; every other run becomes one "-";
// at most 80 characters before ".eml"; "message.eml" when nothing is left.
QString emlFilename(const QString &subject);
