// Alone in its file so that a program can bring its own number instead (see VersionQuery.h).
#include "app/VersionQuery.h"

namespace keld {
const int kOwnVersion = KELD_VERSION_NUMBER;
} // namespace keld
