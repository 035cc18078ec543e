#pragma once
// The browser build runs the unit suites under Node.js, where a few things a desktop has are
// missing: processes, threads, FIFOs and device files. A case that needs one skips there and
// says which; everywhere else it runs.

#include <gtest/gtest.h>

#ifdef __EMSCRIPTEN__
/// Skips the case in the browser build, saying what it needs that the web lacks.
#define PONDRAGE_SKIP_ON_WEB(why) GTEST_SKIP() << "the browser build lacks " << (why)
#else
#define PONDRAGE_SKIP_ON_WEB(why) static_cast<void>(0)
#endif

namespace test_support {

// What the web lacks, as the skips say it.
constexpr const char* kNoFifos = "FIFOs: Node.js's file system cannot make one";
constexpr const char* kNoDevices =
    "device files: Node.js's file system sees no /dev/zero or device nodes";
constexpr const char* kNoProcesses = "processes: a WebAssembly program cannot fork or start one";
constexpr const char* kNoFileSizeLimit =
    "a file-size limit (setrlimit), with which a test makes a disk that fills up";
constexpr const char* kNoThreads = "threads: it runs everything on one";
constexpr const char* kNoNameLimit =
    "a limit on names: Node.js's file system cuts an over-long name short instead of refusing it";
constexpr const char* kNoFileLocks =
    "file locks: Node.js's file system takes every flock as granted";
constexpr const char* kNoBuildId =
    "a build identity: a WebAssembly module has none, so its starts always check the content";

/// True in the browser build (for table cases that skip some rows there).
constexpr bool kOnWeb =
#ifdef __EMSCRIPTEN__
    true;
#else
    false;
#endif

} // namespace test_support
