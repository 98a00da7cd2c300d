/*
 * Wraps two compile-time string literals in a task, without awaiting anything.
 */
#include "core/api/package_info.h"

#include "build_config.h"

QCoro::Task<PackageInfo> PackageInfo::read()
{
    co_return PackageInfo{QStringLiteral(RZ_BUILD_VERSION), QStringLiteral(RZ_BUILD_NUMBER)};
}
