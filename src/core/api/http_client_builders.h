// The HTTP clients the program builds. Each has the 10 s connect and 30 s receive
// time-outs; all but the bare one send the client header.
#pragma once

#include "core/api/client_identity.h"
#include "kit/http/http_client.h"

#include <memory>
#include <vector>

// For login, logout, refresh and app-token exchange: base URL = the API origin, no
// interceptors, so no bearer is ever added.
std::shared_ptr<kit::HttpClient> buildAuthClient(const ClientIdentity &identity);

// For the service API: base URL = the API origin, then the given interceptors in order
// (the bearer layer, then the renewal layer).
std::shared_ptr<kit::HttpClient> buildServiceClient(
    const ClientIdentity &identity, std::vector<std::shared_ptr<kit::HttpInterceptor>> interceptors);

// For the single replay after a renewal: no base URL, no client header, no interceptors
// (the replayed request already carries its headers).
std::shared_ptr<kit::HttpClient> buildBareClient();

// For the update check: no base URL, the client header only.
std::shared_ptr<kit::HttpClient> buildUpdateClient(const ClientIdentity &identity);
