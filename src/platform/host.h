// The platform of the host this program is built for.
#pragma once

#include <memory>

#include "platform/dos.h"

namespace platform {

/// The host's implementation of the DOS services; one per process.
std::unique_ptr<Dos> MakeHostDos();

}  // namespace platform
