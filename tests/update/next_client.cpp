// The client as its next version: the same program reporting the number after this build's. The
// whole-update tests serve it as the new program.
#include "app/RunClient.h"
#include "app/VersionQuery.h"

namespace keld {
const int kOwnVersion = KELD_NEXT_VERSION_NUMBER;
} // namespace keld

int main(int argc, char** argv)
{
    return keld::RunClient(argc, argv);
}
