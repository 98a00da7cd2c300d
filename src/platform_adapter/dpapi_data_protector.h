// Windows data protection (DPAPI) bound to the current user, never prompting.
#pragma once

#include <QtGlobal>

#ifdef Q_OS_WIN

#include "platform_adapter/data_protector.h"

class DpapiDataProtector : public DataProtector {
public:
    QCoro::Task<QByteArray> protect(QByteArray plain) override;
    QCoro::Task<QByteArray> unprotect(QByteArray sealed) override;
};

#endif
