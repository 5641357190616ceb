// What a new program does once it has come up, for the updater tests whose new programs are shell
// scripts: gives the sign of PROGRAM at VERSION when the hand-off names them.
//   came_up PROGRAM VERSION
#include "update/UpdateState.h"

#include <QString>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: came_up PROGRAM VERSION\n", stderr);
        return 2;
    }
    return keld::update::GiveCameUpSign(QString::fromLocal8Bit(argv[1]), std::atoi(argv[2])) ? 0 : 1;
}
