/*
 * Hands the command line to RunClient, whose result becomes the exit code.
 */
#include "app/RunClient.h"

int main(int argc, char** argv)
{
    return keld::RunClient(argc, argv);
}
