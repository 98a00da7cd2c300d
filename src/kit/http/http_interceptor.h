// A layer of the HTTP client. The client runs every interceptor's request hook in order
// before sending, and every error hook in order when the call fails.
#pragma once

#include "kit/http/http_error.h"
#include "kit/http/http_request.h"
#include "kit/http/http_response.h"

#include <QCoroTask>

#include <variant>

namespace kit {

// A request hook returns the request to pass on (the same or a changed one), or a response
// that resolves the call without sending anything.
using RequestStep = std::variant<HttpRequest, HttpResponse>;
// An error hook returns the error to pass on (the same or another), or a response that
// resolves the call (for example the answer of a replay). Throwing from either hook rejects
// the call at once: the hooks that follow are skipped.
using ErrorStep = std::variant<HttpError, HttpResponse>;

class HttpInterceptor {
public:
    virtual ~HttpInterceptor() = default;

    virtual QCoro::Task<RequestStep> onRequest(HttpRequest request);
    virtual QCoro::Task<ErrorStep> onError(HttpError error);
};

} // namespace kit
