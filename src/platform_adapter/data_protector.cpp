/*
 * Picks the platform's protector at compile time: DPAPI on Windows, elsewhere one given the
 * keychain as its key source.
 */
#include "platform_adapter/data_protector.h"

#include "platform_adapter/dpapi_data_protector.h"
#include "platform_adapter/sodium_data_protector.h"

std::shared_ptr<DataProtector> DataProtector::createDefault()
{
#ifdef Q_OS_WIN
    return std::make_shared<DpapiDataProtector>();
#else
    return std::make_shared<SodiumDataProtector>(SodiumDataProtector::keychainKeySource());
#endif
}
