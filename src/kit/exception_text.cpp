/*
 * Rethrows the current exception to read it by type; with none active, throw ends the program.
 */
#include "kit/exception_text.h"

#include <exception>

namespace kit {

QString currentExceptionText()
{
    try {
        throw;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erreur inconnue");
    }
}

} // namespace kit
