// A run stopped by SIGTERM ends as a quit does: the trace to its end, the summary, and the
// preferences saved, before the process ends by that signal. The game runs in a child process
// (the command line as `pondrage play` has it), stopped part way through a bot run.

#include "app/cli.h"
#include "engine/base/log.h"
#include "engine/prefs/prefs.h"
#include "play_fixture.h"
#include "tests/support/web_skip.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace play_test;

namespace {

class StopSignal : public PlayRun {};

struct Stopped {
    int status = 0;
    std::string out;
};

/// Runs `pondrage play ARGS` in a child, sends `signal` once its trace shows `when`, and
/// collects its trace; what it says goes to `errFile`.
Stopped runAndStop(std::vector<std::string> args, const std::string& when, int signal,
                   const std::filesystem::path& errFile) {
    int pipeFds[2];
    EXPECT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        const int errFd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(errFd, 2);
        args.insert(args.begin(), {"pondrage", "play"});
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::_exit(pondrage::runCli(static_cast<int>(args.size()), argv.data()));
    }
    ::close(pipeFds[1]);
    Stopped r;
    bool sent = false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        r.out.append(buffer, static_cast<std::size_t>(n));
        if (!sent && r.out.find(when) != std::string::npos) {
            ::kill(child, signal);
            sent = true;
        }
    }
    ::close(pipeFds[0]);
    ::waitpid(child, &r.status, 0);
    EXPECT_TRUE(sent) << "the run never showed \"" << when << "\"";
    return r;
}

} // namespace

TEST_F(StopSignal, EndsTheRunAsAQuitThenTheProcessByTheSignal) {
    PONDRAGE_SKIP_ON_WEB(test_support::kNoProcesses);
    const auto prefs = path("prefs.json");
    const Stopped r = runAndStop({"--headless", "--bot", "--levels", "1-7", "--prefs",
                                  prefs.string(), "--analytics-file", path("a.jsonl").string()},
                                 "scene load GamePlay", SIGTERM, path("err.txt"));
    const std::string err = readFile(path("err.txt"));
    ASSERT_TRUE(WIFSIGNALED(r.status)) << "status " << r.status << "; " << err;
    EXPECT_EQ(WTERMSIG(r.status), SIGTERM);
    EXPECT_NE(err.find("play: stopped by SIGTERM"), std::string::npos) << err;
    // The trace runs to the quit and the summary: nothing was left in a buffer.
    const auto lines = parseTrace(r.out);
    EXPECT_TRUE(findLine(lines, "app quit")) << r.out.substr(r.out.size() - 500);
    EXPECT_NE(summaryLine(r.out), "") << r.out.substr(r.out.size() - 500);
    EXPECT_EQ(summaryLine(r.out).find("completed 1,2,3,4,5,6,7;"), std::string::npos)
        << "the run was stopped part way";

    // The file holds every value the run set, as a quit leaves it.
    std::map<std::string, std::string> set;
    for (const TraceLine& l : lines) {
        if (l.text.rfind("prefs set ", 0) == 0) {
            const std::string kv = l.text.substr(10);
            set[kv.substr(0, kv.find('='))] = kv.substr(kv.find('=') + 1);
        } else if (l.text.rfind("prefs delete ", 0) == 0) {
            set.erase(l.text.substr(13));
        }
    }
    ASSERT_FALSE(set.empty());
    engine::Log log;
    engine::Prefs stored(log);
    ASSERT_TRUE(stored.open(prefs));
    for (const auto& [key, value] : set) {
        ASSERT_TRUE(stored.hasKey(key)) << key;
        EXPECT_TRUE(std::to_string(stored.getInt(key)) == value ||
                    engine::Prefs::formatFloat(stored.getFloat(key)) == value)
            << key << "=" << value;
    }
}
