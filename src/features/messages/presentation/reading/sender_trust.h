// The forms of a sender address that can be trusted for remote images: one copy, kept with the
// trusted-sender model.
#pragma once

#include "features/settings/domain/trusted_sender.h"
