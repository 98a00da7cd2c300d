/*
 * Gives each caller a mail client over its own HTTP client, aimed at the suite's origin.
 */
#include "support/api_client_for.h"

#include "kit/http/http_client.h"
#include "kit/http/static_header_interceptor.h"

std::shared_ptr<MailApiClient> apiClientFor(LocalSuiteFixture &suite, const QString &email)
{
    // The token is asked for once, here, not per request.
    auto http = std::make_shared<kit::HttpClient>(suite.origin());
    http->addInterceptor(kit::StaticHeaderInterceptor::bearer(suite.accessTokenFor(email)));
    return std::make_shared<MailApiClient>(http);
}
