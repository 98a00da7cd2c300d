#pragma once

// Declaration order matters: the index is part of the type.
enum class SessionStatus {
    unknown, // before the first check ends
    authenticated,
    unauthenticated,
    policyDenied, // the organisation's access policy refuses the session; tokens stay stored
};
