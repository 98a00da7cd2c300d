/*
 * Rethrows the current exception to learn its dynamic type, then turns the compiler's type name
 * into a readable one.
 */
#include "core/auth/error_type_name.h"

#include <exception>
#include <typeinfo>

#if defined(__GNUC__)
#include <cstdlib>
#include <cxxabi.h>
#endif

namespace {
QString typeName(const std::type_info &type)
{
#if defined(__GNUC__)
    int status = 0;
    char *demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    if (status == 0 && demangled) {
        QString name = QString::fromLatin1(demangled);
        std::free(demangled);
        return name;
    }
    // Reached when demangling failed; freeing a null pointer does nothing.
    std::free(demangled);
#endif
    QString name = QString::fromLatin1(type.name());
    // Some compilers prefix the kind, so "class kit::HttpError" becomes "kit::HttpError".
    for (const char *prefix : {"class ", "struct "})
        if (name.startsWith(QLatin1String(prefix)))
            name.remove(0, int(qstrlen(prefix)));
    return name;
}
} // namespace

QString currentErrorTypeName()
{
    try {
        // A bare throw with no exception being handled ends the program.
        throw;
    } catch (const std::exception &e) {
        return typeName(typeid(e));
    } catch (...) {
        return QStringLiteral("unknown");
    }
}
