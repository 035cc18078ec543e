#include "app/cli.h"

#include <CLI/CLI.hpp>
#include <iostream>

namespace pondrage {

int runCli(int argc, char** argv) {
    CLI::App app{"Pond Rage: steer a goose through a small town and wreck everything you see."};
    app.set_version_flag("--version", std::string("pondrage ") + PONDRAGE_VERSION);
    app.require_subcommand(0, 1);
    CLI11_PARSE(app, argc, argv);
    if (app.get_subcommands().empty()) std::cout << app.help();
    return 0;
}

} // namespace pondrage
