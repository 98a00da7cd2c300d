// The type name of the exception being handled, for log lines that must not carry an
// error's text (which could hold a value).
#pragma once

#include <QString>

// Call only inside a catch block.
QString currentErrorTypeName();
