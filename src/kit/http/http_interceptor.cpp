/*
 * Default hooks that pass their argument on unchanged, so a subclass overrides only what it needs.
 */
#include "kit/http/http_interceptor.h"

namespace kit {

QCoro::Task<RequestStep> HttpInterceptor::onRequest(HttpRequest request)
{
    co_return RequestStep(std::move(request));
}

QCoro::Task<ErrorStep> HttpInterceptor::onError(HttpError error)
{
    co_return ErrorStep(std::move(error));
}

} // namespace kit
