/*
 * Builds shared HTTP clients that differ in base URL, default headers and interceptor chain. The
 * two given the API origin can resolve relative paths, while the other two start from an empty
 * base, so their requests must carry a full URL.
 */
#include "core/api/http_client_builders.h"

#include "core/api/build_settings.h"

namespace {

kit::HttpHeaders identityHeaders(const ClientIdentity &identity)
{
    return kit::HttpHeaders{{QString::fromLatin1(ClientIdentity::kHeaderName), identity.header()}};
}

} // namespace

std::shared_ptr<kit::HttpClient> buildAuthClient(const ClientIdentity &identity)
{
    return std::make_shared<kit::HttpClient>(QUrl(BuildSettings::apiOrigin()), identityHeaders(identity));
}

std::shared_ptr<kit::HttpClient> buildServiceClient(
    const ClientIdentity &identity, std::vector<std::shared_ptr<kit::HttpInterceptor>> interceptors)
{
    auto client = std::make_shared<kit::HttpClient>(QUrl(BuildSettings::apiOrigin()),
                                                    identityHeaders(identity));
    // The vector is taken by value, so its pointers can be moved out; the loop keeps the caller's
    // order.
    for (auto &interceptor : interceptors)
        client->addInterceptor(std::move(interceptor));
    return client;
}

std::shared_ptr<kit::HttpClient> buildBareClient()
{
    return std::make_shared<kit::HttpClient>();
}

std::shared_ptr<kit::HttpClient> buildUpdateClient(const ClientIdentity &identity)
{
    return std::make_shared<kit::HttpClient>(QUrl(), identityHeaders(identity));
}
