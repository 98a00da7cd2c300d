// Whether a background replay should stop and try again later rather than give up on the item.
#pragma once

#include "core/error/app_error.h"

// network, timeout, server, rateLimited, unauthorized and unknown: the service may come back
// (or the session be renewed) without anything changing on our side.
bool isTransientOffline(const AppError &error);
