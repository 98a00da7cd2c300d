// The list of route families. A new family adds its include and one call here.
#include "modules.h"

#include "account_routes.h"
#include "auth_routes.h"
#include "calendar_routes.h"
#include "channel_routes.h"
#include "consent_routes.h"
#include "contact_routes.h"
#include "drive_routes.h"
#include "mail_domain_routes.h"
#include "mail_import_routes.h"
#include "mail_template_routes.h"
#include "mailbox_routes.h"
#include "realtime_routes.h"
#include "release_routes.h"
#include "rule_routes.h"
#include "settings_routes.h"
#include "test_control_routes.h"
#include "trusted_sender_routes.h"

namespace localsuite {

// Runs each family's registration once on the same server, in the order written here. Call it once
// per server: registerRealtimeRoutes also creates a RealtimeHub as a child of the server under a
// fixed object name, so a second call would add a second hub, and RealtimeHub::of() hands out just
// one.
void registerModules(LocalSuiteServer &server)
{
    registerTestControlRoutes(server);
    registerAuthRoutes(server);
    registerSettingsRoutes(server);
    registerAccountRoutes(server);
    registerConsentRoutes(server);
    registerMailboxRoutes(server);
    registerRealtimeRoutes(server);
    registerReleaseRoutes(server);
    registerTrustedSenderRoutes(server);
    registerCalendarRoutes(server);
    registerMailTemplateRoutes(server);
    registerContactRoutes(server);
    registerRuleRoutes(server);
    registerDriveRoutes(server);
    registerChannelRoutes(server);
    registerMailImportRoutes(server);
    registerMailDomainRoutes(server);
}

} // namespace localsuite
