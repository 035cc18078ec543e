#pragma once

namespace pondrage {

/// The pondrage command line: parses arguments and runs the chosen subcommand.
int runCli(int argc, char** argv);

} // namespace pondrage
