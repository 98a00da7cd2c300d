#pragma once

#include <QString>

// A newly issued app token: `id` revokes it, `token` is the secret to store.
struct CreatedAppToken {
    QString id;
    QString token;
};
