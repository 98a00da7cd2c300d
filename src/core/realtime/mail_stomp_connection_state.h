// The realtime connection's state.
#pragma once

#include <QMetaType>
#include <QString>

enum class MailStompConnectionState { offline, connecting, connected, reconnecting };

// "MailStompConnectionState." + the value's name.
QString connectionStateName(MailStompConnectionState state);

Q_DECLARE_METATYPE(MailStompConnectionState)
