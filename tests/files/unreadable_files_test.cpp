// Every file the game reads or writes where it was told to, against the things a path can be
// that are not a file: a pipe, a link to a pipe, a folder and a link to a device that never
// ends. Each run of the real executable finishes within seconds (a pipe once blocked a reader
// for ever, a device once filled the memory) with exactly one line naming the file. The odd
// things are all made in a temp folder; the run is stopped if it hangs, so a fault fails the
// test rather than hanging it.

#include "tests/support/temp_dir.h"
#include "tests/support/web_skip.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path kContent = PONDRAGE_CONTENT_DIR;
/// Far more than a run takes (a tenth of a second headless, under a second in a sanitizer
/// build); only a reader that waits for ever reaches it.
constexpr auto kTimeLimit = std::chrono::seconds(60);

struct Finished {
    bool inTime = false;
    int status = -1;
    std::string out, err;
};

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

/// Runs the game with `args` and the environment changed by `env`, its output in files of
/// `dir`; stops it when it runs past the time limit.
Finished runGame(const fs::path& dir, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env) {
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (!env.count(name)) envText.push_back(entry);
    }
    for (const auto& [name, value] : env)
        envText.push_back(name + "=" + value);
    std::vector<char*> envp, argv;
    for (std::string& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = PONDRAGE_EXE;
    argv.push_back(exe.data());
    std::vector<std::string> argText = args;
    for (std::string& a : argText)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const fs::path outFile = dir / "stdout.txt", errFile = dir / "stderr.txt";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&files, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    Finished f;
    const int spawned = posix_spawn(&pid, exe.c_str(), &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << exe;
        return f;
    }
    const auto start = std::chrono::steady_clock::now();
    int wstatus = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &wstatus, WNOHANG);
        if (done == pid) {
            f.inTime = true;
            break;
        }
        if (std::chrono::steady_clock::now() - start > kTimeLimit) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &wstatus, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    f.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    f.out = contents(outFile);
    f.err = contents(errFile);
    return f;
}

/// A content folder of links to the game's own files, so one of them can be swapped for
/// something odd without copying the rest.
fs::path linkedContent(const fs::path& dir) {
    const fs::path content = dir / "content";
    fs::create_directories(content / "scenes");
    for (const auto& entry : fs::directory_iterator(kContent))
        if (entry.path().filename() != "scenes")
            fs::create_symlink(entry.path(), content / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(kContent / "scenes"))
        fs::create_symlink(entry.path(), content / "scenes" / entry.path().filename());
    return content;
}

enum class Odd { Fifo, LinkToFifo, Folder, LinkToZero };

void makeOdd(const fs::path& at, Odd kind) {
    std::error_code ec;
    fs::remove(at, ec);
    fs::create_directories(at.parent_path());
    switch (kind) {
    case Odd::Fifo:
        ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0) << at;
        break;
    case Odd::LinkToFifo: {
        const fs::path pipe = at.parent_path() / (at.filename().string() + ".fifo");
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << pipe;
        fs::create_symlink(pipe, at);
        break;
    }
    case Odd::Folder:
        fs::create_directory(at);
        break;
    case Odd::LinkToZero:
        fs::create_symlink("/dev/zero", at);
        break;
    }
}

/// One reader: where its file goes, how the game is run to read (or write) it, and the exit
/// status that run ends with.
struct Reader {
    const char* name;
    std::function<fs::path(const fs::path& dir)> file;
    std::function<std::vector<std::string>(const fs::path& dir, const fs::path& file)> args;
    int status;
    bool window = false; ///< needs a (hidden, offscreen) window: the bindings are read there
};

std::vector<std::string> play(const fs::path& dir, std::vector<std::string> more) {
    std::vector<std::string> a = {"play",
                                  "--prefs",
                                  (dir / "prefs.json").string(),
                                  "--analytics-file",
                                  (dir / "analytics.jsonl").string(),
                                  "--quiet-ui"};
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

std::vector<std::string> validateLinked(const fs::path& dir, const fs::path&) {
    return {"validate", (dir / "content").string()};
}

std::vector<std::string> playLinked(const fs::path& dir, const fs::path&) {
    return play(dir, {"--headless", "--seconds", "0.1", "--content", (dir / "content").string()});
}

fs::path inContent(const fs::path& dir, const char* relative) {
    linkedContent(dir);
    return dir / "content" / relative;
}

const std::vector<Reader>& readers() {
    static const std::vector<Reader> table = {
        {"SceneFileValidate", [](const fs::path& d) { return inContent(d, "scenes/Loading.json"); },
         validateLinked, 1},
        {"SceneFilePlay", [](const fs::path& d) { return inContent(d, "scenes/Loading.json"); },
         playLinked, 1},
        {"SceneTableValidate", [](const fs::path& d) { return inContent(d, "scenes.json"); },
         validateLinked, 1},
        {"SceneTablePlay", [](const fs::path& d) { return inContent(d, "scenes.json"); },
         playLinked, 1},
        {"ModelsValidate", [](const fs::path& d) { return inContent(d, "models.json"); },
         validateLinked, 1},
        {"ModelsPlay", [](const fs::path& d) { return inContent(d, "models.json"); }, playLinked,
         1},
        {"Bindings", [](const fs::path& d) { return d / "config" / "pondrage" / "bindings.txt"; },
         [](const fs::path& d, const fs::path&) {
             return play(d, {"--level", "1", "--screenshot-at", "2", "--window", "32x32", "--out",
                             (d / "shot.png").string()});
         },
         0, true},
        {"Prefs", [](const fs::path& d) { return d / "odd-prefs.json"; },
         [](const fs::path& d, const fs::path& f) {
             std::vector<std::string> a = play(d, {"--headless", "--seconds", "0.1"});
             a[2] = f.string();
             return a;
         },
         0},
        {"Script", [](const fs::path& d) { return d / "odd.script"; },
         [](const fs::path& d, const fs::path& f) {
             return play(d, {"--headless", "--level", "1", "--script", f.string()});
         },
         2},
        {"Replay", [](const fs::path& d) { return d / "odd.replay"; },
         [](const fs::path& d, const fs::path& f) {
             return play(d, {"--headless", "--replay", f.string()});
         },
         2},
        {"Out", [](const fs::path& d) { return d / "odd.png"; },
         [](const fs::path& d, const fs::path& f) {
             return play(d, {"--level", "1", "--screenshot-at", "2", "--window", "32x32", "--out",
                             f.string()});
         },
         2, true},
        {"Record", [](const fs::path& d) { return d / "odd.rec"; },
         [](const fs::path& d, const fs::path& f) {
             return play(d, {"--headless", "--seconds", "0.1", "--record", f.string()});
         },
         2},
    };
    return table;
}

struct Case {
    const Reader* reader;
    Odd odd;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    static const char* const kOdd[] = {"Fifo", "LinkToFifo", "Folder", "LinkToZero"};
    return std::string(info.param.reader->name) + "_" + kOdd[static_cast<int>(info.param.odd)];
}

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const Reader& r : readers())
        for (Odd odd : {Odd::Fifo, Odd::LinkToFifo, Odd::Folder, Odd::LinkToZero})
            all.push_back({&r, odd});
    return all;
}

class Unreadable : public ::testing::TestWithParam<Case> {};

TEST_P(Unreadable, FinishesWithinSecondsWithOneLineNamingTheFile) {
    // Each case starts the game's own executable, as a player would.
    PONDRAGE_SKIP_ON_WEB(test_support::kNoProcesses);
    const Reader& reader = *GetParam().reader;
    test_support::TempDir dir("pondrage_unreadable");
    const fs::path file = reader.file(dir.path());
    makeOdd(file, GetParam().odd);
    std::map<std::string, std::string> env = {
        {"HOME", dir.path().string()},
        {"XDG_CONFIG_HOME", (dir.path() / "config").string()},
        {"XDG_DATA_HOME", (dir.path() / "data").string()},
    };
    if (reader.window) {
        env["SDL_VIDEODRIVER"] = "offscreen";
        // The software GL driver keeps a few small blocks to the end in a sanitizer build (the
        // window suite's rule); our own leaks show in the headless runs.
        env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1";
    }
    const Finished run = runGame(dir.path(), reader.args(dir.path(), file), env);
    ASSERT_TRUE(run.inTime) << "still running after " << kTimeLimit.count() << " s\n" << run.err;
    EXPECT_EQ(run.status, reader.status) << run.err;
    // Content files are named by their file name, the others by the path they were given.
    const std::string name = file.filename().string();
    std::vector<std::string> naming;
    for (const std::string* text : {&run.out, &run.err}) {
        std::istringstream in(*text);
        for (std::string line; std::getline(in, line);)
            if (line.find(name) != std::string::npos) naming.push_back(line);
    }
    EXPECT_EQ(naming.size(), 1u) << ::testing::PrintToString(naming) << "\n" << run.err;
}

INSTANTIATE_TEST_SUITE_P(Readers, Unreadable, ::testing::ValuesIn(cases()), caseName);

} // namespace
