/*
 * Gives each connection state a fixed text, which the client writes in its log lines. A value
 * outside the four enumerators yields an empty string.
 */
#include "core/realtime/mail_stomp_connection_state.h"

QString connectionStateName(MailStompConnectionState state)
{
    switch (state) {
    case MailStompConnectionState::offline:
        return QStringLiteral("MailStompConnectionState.offline");
    case MailStompConnectionState::connecting:
        return QStringLiteral("MailStompConnectionState.connecting");
    case MailStompConnectionState::connected:
        return QStringLiteral("MailStompConnectionState.connected");
    case MailStompConnectionState::reconnecting:
        return QStringLiteral("MailStompConnectionState.reconnecting");
    }
    return {};
}
