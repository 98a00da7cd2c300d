// Sets one fixed header on every request (tests use it for a fixed bearer).
#pragma once

#include "kit/http/http_interceptor.h"

namespace kit {

class StaticHeaderInterceptor : public HttpInterceptor {
public:
    StaticHeaderInterceptor(QString name, QString value);

    QCoro::Task<RequestStep> onRequest(HttpRequest request) override;

    static std::shared_ptr<StaticHeaderInterceptor> bearer(const QString &token);

private:
    QString name_;
    QString value_;
};

} // namespace kit
