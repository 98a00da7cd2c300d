// Which addresses may be trusted as a server or a page to open.
#pragma once

class QUrl;

namespace kit {

// https with a host, or plain http to this machine only ("localhost" or a loopback address).
bool isHttpsOrLocalHttp(const QUrl &url);

} // namespace kit
