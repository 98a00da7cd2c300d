// The three app-token calls of the REST API: exchange, create and revoke.
#pragma once

#include "auth_session/created_app_token.h"
#include "auth_session/workspace_access_token.h"
#include "kit/http/http_client.h"

#include <QCoroTask>

#include <memory>

class AppTokenClient {
public:
    static constexpr const char *kExchangePath = "/api/v1/auth/app-token/exchange";
    static constexpr const char *kTokensPath = "/api/v1/users/me/app-tokens";

    explicit AppTokenClient(std::shared_ptr<kit::HttpClient> http);

    // Fails only with AppTokenRejectedException, AppTokenExchangeUnavailableException or
    // AppTokenPolicyDeniedException. A success answer without a text "access_token" counts
    // as unavailable (with the answer's status).
    QCoro::Task<WorkspaceAccessToken> exchange(QString appToken);
    // Transport errors come through unchanged; an answer missing "id", "deviceName" or
    // "token" (or holding them as non-text) fails with AuthFlowException.
    QCoro::Task<CreatedAppToken> create(QString deviceName);
    // The id is percent-encoded as one path segment. Transport errors come through unchanged.
    QCoro::Task<> revoke(QString id);

private:
    std::shared_ptr<kit::HttpClient> http_;
};
