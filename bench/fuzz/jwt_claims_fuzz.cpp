// The claims the client reads from a stored access token (never trusted: any text may be
// found in the secure store).
#include "core/auth/jwt_claims.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString token = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)jwtClaims(token);
    (void)jwtWorkspaceId(token);
    (void)jwtExpiresAt(token);
    (void)isJwtExpired(token);
    return 0;
}
