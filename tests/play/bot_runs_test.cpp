// Bot runs end to end: the same seed plays the same game, a recorded run replays exactly, a
// replay that does not belong to this game is refused, and a level not done in time fails.

#include "app/bot.h"
#include "app/replay.h"
#include "engine/controls/controls_feed.h"
#include "engine/ui/widgets.h"
#include "play_fixture.h"
#include "tests/support/test_engine.h"

#include <fstream>

using namespace play_test;
using pondrage::PlayOptions;

namespace {

PlayOptions botRun(PlayOptions o, std::uint64_t seed) {
    o.bot = true;
    o.firstLevel = 1;
    o.lastLevel = 2;
    o.session.seed = seed;
    return o;
}

} // namespace

class BotRun : public PlayRun {};

TEST_F(BotRun, SameSeedPlaysTheSameGame) {
    const RunResult a = run(botRun(options("a"), 7));
    const RunResult b = run(botRun(options("b"), 7));
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_NE(a.out.find("analytics LevelComplete_levelNumber_2"), std::string::npos);
    EXPECT_EQ(comparableTrace(a.out), comparableTrace(b.out));
    // The game-seconds column agrees too: only real time may differ.
    const auto la = parseTrace(a.out), lb = parseTrace(b.out);
    ASSERT_EQ(la.size(), lb.size());
    for (std::size_t i = 0; i < la.size(); ++i)
        EXPECT_EQ(la[i].time, lb[i].time) << la[i].text;
}

TEST_F(BotRun, TheSeedSteersTheBot) {
    // The bot's choices come from the seeded generator; were the seed ignored, the test above
    // would hold for nothing.
    const RunResult a = run(botRun(options("a"), 1));
    const RunResult b = run(botRun(options("b"), 2));
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_NE(comparableTrace(a.out), comparableTrace(b.out));
}

struct Recording {
    const char* name;
    int lastLevel;
    std::uint64_t seed;
    const char* completed;
};

class BotRunReplay : public BotRun, public ::testing::WithParamInterface<Recording> {};

TEST_P(BotRunReplay, ReproducesTheRecordedRun) {
    PlayOptions rec = botRun(options("rec"), GetParam().seed);
    rec.lastLevel = GetParam().lastLevel;
    rec.record = path("run.replay");
    const RunResult recorded = run(rec);
    ASSERT_EQ(recorded.status, 0) << recorded.err;

    PlayOptions rep = options("rep");
    rep.replay = path("run.replay");
    const RunResult replayed = run(rep);
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(comparableTrace(replayed.out), comparableTrace(recorded.out));
    EXPECT_NE(summaryLine(replayed.out).find(GetParam().completed), std::string::npos)
        << summaryLine(replayed.out);
    // Recording changes nothing about the run itself.
    PlayOptions plain = botRun(options("plain"), GetParam().seed);
    plain.lastLevel = GetParam().lastLevel;
    EXPECT_EQ(comparableTrace(run(plain).out), comparableTrace(recorded.out));
}

// The bot lets go of the pedals as the run ends, after the last frame: those inputs never
// reached the game and must not spoil the file.
INSTANTIATE_TEST_SUITE_P(Cases, BotRunReplay,
                         ::testing::Values(Recording{"Level1", 1, 1, "completed 1; failed none"},
                                           Recording{"Levels1to2", 2, 3,
                                                     "completed 1,2; failed none"}),
                         [](const auto& info) { return std::string(info.param.name); });

class BotRunRefusedReplay : public BotRun {
protected:
    /// A real recording of a short run, for the cases to spoil.
    pondrage::ReplayFile recording() {
        PlayOptions rec = botRun(options("rec"), 1);
        rec.lastLevel = 1;
        rec.record = path("good.replay");
        const RunResult r = run(rec);
        EXPECT_EQ(r.status, 0) << r.err;
        std::ifstream in(path("good.replay"));
        std::string error;
        auto file = pondrage::readReplay(in, error);
        EXPECT_TRUE(file) << error;
        // The content is hashed for the runs that record or replay only: a recording has it.
        EXPECT_NE(file ? file->contentHash : 0u, 0u);
        return file.value_or(pondrage::ReplayFile{});
    }

    void expectRefused(const std::filesystem::path& file, const std::string& reason) {
        PlayOptions rep = options("rep");
        rep.replay = file;
        const RunResult r = run(rep);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("replay " + file.string() + " refused: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
        // Refused before the game starts: nothing was played.
        EXPECT_EQ(r.out.find("scene load"), std::string::npos) << r.out;
        EXPECT_FALSE(std::filesystem::exists(path("rep_prefs.json")));
    }
};

TEST_F(BotRunRefusedReplay, FromOtherContent) {
    pondrage::ReplayFile file = recording();
    file.contentHash ^= 0x1; // a well-formed file, recorded with different scenes
    {
        std::ofstream out(path("other.replay"));
        pondrage::writeReplay(out, file);
    }
    expectRefused(path("other.replay"), "it was recorded with other content");
}

TEST_F(BotRunRefusedReplay, Damaged) {
    recording();
    std::string text = readFile(path("good.replay"));
    // Change one recorded input (the path of a press): the checksum no longer matches.
    const auto at = text.find(" press Canvas/");
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, 14, " press Canvaz/");
    const auto changed = writeFile("changed.replay", text);
    expectRefused(changed, "checksum mismatch");

    const auto cut = writeFile("cut.replay", text.substr(0, text.find('\n', text.size() / 2) + 1));
    expectRefused(cut, "truncated");
}

TEST_F(BotRunRefusedReplay, Missing) {
    expectRefused(path("none.replay"), "does not exist");
}

TEST_F(BotRun, OfflineRunCountsItsLevels) {
    // Offline there are no ads for the run; the outcomes still come from the game itself.
    PlayOptions o = botRun(options(), 3);
    o.session.offline = true;
    const RunResult r = run(o);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(summaryLine(r.out).find("completed 1,2; failed none;"), std::string::npos)
        << summaryLine(r.out);
    EXPECT_EQ(r.out.find(" ad show "), std::string::npos);
}

TEST_F(BotRun, LevelNotDoneInTimeExitsWithOne) {
    PlayOptions o = botRun(options(), 1);
    o.botLevelSeconds = 2.0;
    const RunResult r = run(o);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("gave up on level 1 after 2 s"), std::string::npos) << r.err;
    EXPECT_NE(summaryLine(r.out).find("completed none; failed 1;"), std::string::npos)
        << summaryLine(r.out);
    EXPECT_EQ(r.out.find("LevelComplete_levelNumber_"), std::string::npos);
}

TEST_F(BotRun, AStoredLevelCountOfZeroStillPlaysLevelOne) {
    // One flipped bit turns the stored 1 into 0: level 1 stays open and the bot plays it.
    PlayOptions o = options();
    writeFile("run_prefs.json", R"({"version": 1, "ints": {"unlockedLevels": 0, "privacy": 1}})");
    o.bot = true;
    o.firstLevel = o.lastLevel = 1;
    const RunResult r = run(o);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(summaryLine(r.out).find("completed 1; failed none;"), std::string::npos)
        << summaryLine(r.out) << r.err;
}

namespace {

/// A level screen whose level buttons lead nowhere: pressed, nothing changes.
class DeadEndScreen : public engine::Component {
    ENGINE_COMPONENT(DeadEndScreen)
public:
    int presses = 0;
    void selectLevel(int) { ++presses; }
    static void describe(engine::TypeBuilder<DeadEndScreen>& t) {
        t.op("selectLevel", &DeadEndScreen::selectLevel);
    }
};

} // namespace

TEST(BotMenus, GivesUpOnAScreenItsPressLeadsNowhereFrom) {
    test_support::TestEngine e;
    DeadEndScreen* screen = nullptr;
    e.scenes().add("LevelSelection", [&screen](engine::Scene& s, std::vector<std::string>&) {
        screen = &s.createObject("Level Selection").addComponent<DeadEndScreen>();
        engine::Button& level1 = s.createObject("Level1").addComponent<engine::Button>();
        return level1.bind(*screen, "selectLevel", 1).empty();
    });
    ASSERT_TRUE(e.loadSceneNow("LevelSelection"));
    engine::ControlsFeed feed(e);
    pondrage::BotSettings settings;
    settings.firstLevel = settings.lastLevel = 1;
    settings.fromFirstScene = true;
    pondrage::Bot bot(e, feed, settings, e.randomStream("bot"));
    bool gaveUp = false;
    while (e.time().frameCount < 60 * 180) {
        if (!bot.step()) {
            gaveUp = true;
            break;
        }
        e.tick(1.0f / 60.0f);
    }
    ASSERT_TRUE(gaveUp) << "still waiting after three minutes";
    EXPECT_GE(screen->presses, 1) << "the bot pressed the level before it gave up";
    EXPECT_LE(e.time().time, 62.0);
    EXPECT_EQ(bot.report().reason,
              "stuck on the LevelSelection screen: pressing its button led nowhere");
}
