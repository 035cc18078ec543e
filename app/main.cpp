/*
 * Hands the arguments to runCli() and returns its result as the exit status.
 */
#include "app/cli.h"

int main(int argc, char** argv) {
    return pondrage::runCli(argc, argv);
}
