// A REST client signed in to the in-process local suite server with a fixed bearer.
#pragma once

#include "core/api/mail_api_client.h"
#include "support/local_suite_fixture.h"

#include <memory>

std::shared_ptr<MailApiClient> apiClientFor(LocalSuiteFixture &suite,
                                            const QString &email = QStringLiteral("demo@example.test"));
