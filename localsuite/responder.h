// The answer slot of one request, kept by handlers that answer later (after a timer or
// another event). Copies share the slot; only the first send() answers. Sending after the
// client went away does nothing.
#pragma once

#include "response.h"

#include <functional>
#include <memory>

namespace localsuite {

struct PendingExchange;

class Responder {
public:
    explicit Responder(std::shared_ptr<PendingExchange> exchange) : exchange_(std::move(exchange)) {}

    void send(const Response &response) const;
    // Builds the answer after delayMs on the event loop; a thrown HttpError becomes its answer.
    void sendAfter(int delayMs, std::function<Response()> make) const;
    bool answered() const;

private:
    std::shared_ptr<PendingExchange> exchange_;
};

} // namespace localsuite
