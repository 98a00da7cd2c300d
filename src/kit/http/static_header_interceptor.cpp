/*
 * Puts one fixed header on each request that passes its hook, then hands the request on.
 */
#include "kit/http/static_header_interceptor.h"

namespace kit {

StaticHeaderInterceptor::StaticHeaderInterceptor(QString name, QString value)
    : name_(std::move(name)), value_(std::move(value))
{}

QCoro::Task<RequestStep> StaticHeaderInterceptor::onRequest(HttpRequest request)
{
    // Replaces a field of that name the request already carries, instead of sending two.
    request.headers.set(name_, value_);
    co_return RequestStep(std::move(request));
}

std::shared_ptr<StaticHeaderInterceptor> StaticHeaderInterceptor::bearer(const QString &token)
{
    return std::make_shared<StaticHeaderInterceptor>(QStringLiteral("Authorization"),
                                                     QStringLiteral("Bearer ") + token);
}

} // namespace kit
