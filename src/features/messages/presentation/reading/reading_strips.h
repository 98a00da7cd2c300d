// The strips between an opened message's header and its body: category chips, importance,
// offline, follow-up and delivery banners, each only when its condition holds.
#pragma once

#include "features/messages/domain/message_detail.h"

#include <QDateTime>
#include <QWidget>

class AppL10n;

// The strips in their order; empty when none applies. `now` decides whether a follow-up is
// overdue (once, when built).
QList<QWidget *> buildReadingStrips(const MessageDetail &message, bool offline, const QDateTime &now,
                                    const AppL10n &texts, QWidget *parent);
