// Neither an app token nor a refresh token could be read. That does not prove the server's
// session is dead, so the tokens are kept.
#pragma once

#include <exception>

class RefreshTokenUnreadableException : public std::exception {
public:
    const char *what() const noexcept override
    {
        return "RefreshTokenUnreadableException: refresh token illisible depuis le stockage "
               "securise (absence non confirmee par le serveur)";
    }
};
