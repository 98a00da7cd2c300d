// The text of the exception being handled, for log lines.
#pragma once

#include <QString>

namespace kit {

// Call inside a catch block: what() of a std::exception, else a fixed text.
QString currentExceptionText();

} // namespace kit
