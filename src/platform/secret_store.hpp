#pragma once
#include "main/credentials.hpp"

namespace mirel::platform {

// The desktop's secret service (libsecret). Where none answers, every
// operation fails with a text naming the cause.
CredentialStore& secret_store();

}  // namespace mirel::platform
