// The release manifest the update check reads (no bearer, no envelope).
#include "release_routes.h"

#include "local_suite_server.h"

namespace localsuite {

void registerReleaseRoutes(LocalSuiteServer &server)
{
    server.route(
        QStringLiteral("GET"), QStringLiteral("/dozozadove-releases/desktop/rezadazed/releases.json"),
        [&server](Request &) {
            return Response::raw(server.releaseManifest(), "application/json; charset=utf-8");
        },
        Access::Public);
}

} // namespace localsuite
