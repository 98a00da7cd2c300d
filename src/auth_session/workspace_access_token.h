#pragma once

#include <QString>

// The result of an app-token exchange.
struct WorkspaceAccessToken {
    QString accessToken;
};
