/*
 * Sorts failure kinds into those worth another try and the rest; a kind not listed here counts as
 * final.
 */
#include "features/messages/application/is_transient_offline.h"

bool isTransientOffline(const AppError &error)
{
    switch (error.kind()) {
    case AppErrorKind::network:
    case AppErrorKind::timeout:
    case AppErrorKind::server:
    case AppErrorKind::rateLimited:
    case AppErrorKind::unauthorized:
    case AppErrorKind::unknown:
        return true;
    default:
        return false;
    }
}
