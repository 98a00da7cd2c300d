#pragma once

enum class SessionStatus { unknown, authenticated, unauthenticated, policyDenied };
