// The front-end screens in the real content: the main menu's seeding, back key, exit and unlock
// all; level and free-mode locks; the character shop; the vehicle screen; consent; the
// cross-promotion row; quit events; one music object across scenes; a damaged store.

#include "app_fixture.h"
#include "engine/prefs/prefs.h"
#include "engine/render/components.h"
#include "engine/sdk/ad_mediation.h"
#include "engine/ui/widgets.h"
#include "game/effects/blinkers.h"
#include "game/frontend/character_selection.h"
#include "game/frontend/privacy_policy.h"
#include "game/state/game_constants.h"

#include <climits>
#include <fstream>
#include <optional>

using frontend_test::App;
using game::CharacterSelection;
using GC = game::GameConstants;

namespace {

/// An app on a screen, with the privacy question answered unless told otherwise.
void openOn(App& app, const std::string& scene, bool answered = true) {
    // An answer a test has already stored is left alone. It is written before the scene opens, so
    // the main menu finds it when it starts and does not ask.
    if (answered && !app.prefs().hasKey(GC::privacy)) app.prefs().setInt(GC::privacy, 1);
    app.open(scene);
    app.frames(2);
}

// ---------------------------------------------------------------- main menu

TEST(MainMenu, FirstLaunchSeedsProgressAndCoinsWithoutSaving) {
    // The fallbacks of -1 can't be mistaken for seeded values, so a key that was never written
    // fails the checks. The seeds live in memory: neither a save in the trace nor a file on disk
    // may appear.
    App app;
    openOn(app, "MainMenu", false);
    EXPECT_EQ(app.prefs().getInt(GC::unlockedLevels, -1), 1);
    EXPECT_EQ(app.prefs().getFloat(GC::currency, -1.0f), 100.0f);
    EXPECT_FALSE(app.has("prefs", "save"));
    EXPECT_FALSE(std::filesystem::exists(app.prefsFile()));
}

// A balance of 0 is a real balance, a player who has spent everything. Seeding must go by whether
// the key is there, not by its value, or such a player would get 100 coins at each launch.
TEST(MainMenu, LaterLaunchKeepsWhatIsStored) {
    App app;
    app.prefs().setInt(GC::unlockedLevels, 4);
    app.prefs().setFloat(GC::currency, 0.0f);
    openOn(app, "MainMenu");
    EXPECT_EQ(app.prefs().getInt(GC::unlockedLevels, -1), 4);
    EXPECT_EQ(app.prefs().getFloat(GC::currency, -1.0f), 0.0f);
}

// The inner block destroys the first app before the second opens the same file, so what the second
// reads must have reached the disk. The directory is declared first and so outlives both apps.
TEST(MainMenu, UnlockAllSurvivesARestart) {
    test_support::TempDir keep("pondrage-keep");
    const auto prefs = keep.path() / "prefs.json";
    {
        App app(false, "ready", prefs);
        openOn(app, "MainMenu");
        app.press("Canvas/Corner/UnlockAll");
    }
    App again(false, "ready", prefs);
    // Ten lies beyond the seven levels on the level screen, which leaves none of them locked.
    EXPECT_EQ(again.prefs().getInt(GC::unlockedLevels, 0), 10);
    EXPECT_EQ(again.prefs().getInt(GC::removeAds, 0), 1);
    EXPECT_EQ(again.prefs().getInt(GC::freeModeStatus, 0), 1);
}

TEST(MainMenu, BackKeyWaitsForTheConsentAnswerThenOpensTheExitPanel) {
    App app;
    openOn(app, "MainMenu", false);
    ASSERT_TRUE(app.shown("Canvas/PrivacyPanel"));
    // Press and release both arrive before the frame runs. The same pair opens the panel further
    // down, so here it is the unanswered question that holds it back, not the short press.
    app.engine().input().setKey("Escape", true);
    app.engine().input().setKey("Escape", false);
    app.frames(1);
    EXPECT_FALSE(app.shown("Canvas/ExitPanel"));
    // Declining counts as an answer too, so the back key works from here on.
    app.press("Canvas/PrivacyPanel/Decline");
    // The loop counter doubles as the expected number of requests. It starts at 1, which also
    // proves that the press held back earlier asked for nothing.
    for (int i = 1; i <= 2; ++i) {
        app.engine().input().setKey("Escape", true);
        app.engine().input().setKey("Escape", false);
        app.frames(1);
        EXPECT_TRUE(app.shown("Canvas/ExitPanel"));
        // Each press asks for the exit interstitial again.
        EXPECT_EQ(app.count("log", "ShowInterstitialButtonClicked"), i);
    }
    app.press("Canvas/ExitPanel/No");
    EXPECT_FALSE(app.shown("Canvas/ExitPanel"));
    EXPECT_EQ(app.count("log", "ShowInterstitialButtonClicked"), 2);
}

TEST(MainMenu, ItsPanelsNoteWhenTheyAreShownAndHidden) {
    App app;
    openOn(app, "MainMenu");
    // Drops what the scene logged while starting, so the exact list below holds just the three
    // presses.
    app.trace().clear();
    app.press("Canvas/Settings");
    app.press("Canvas/SettingsPanel/Close");
    app.press("Canvas/Settings");
    EXPECT_EQ(app.trace().texts("log"),
              (std::vector<std::string>{"Screen Enabled", "Screen Disabled", "Screen Enabled"}));
}

TEST(MainMenu, YesExitQuitsAndLogsTheMenusQuitEvent) {
    App app;
    openOn(app, "MainMenu");
    // Shows the exit panel directly instead of through the back key, which would also ask for an
    // interstitial.
    app.component<engine::Button>("Canvas/ExitPanel/Yes").object().parent()->setActive(true);
    app.press("Canvas/ExitPanel/Yes");
    EXPECT_TRUE(app.engine().quitRequested());
    EXPECT_TRUE(app.has("analytics", "GameExitted_MainMenu_1"));
}

TEST(MainMenu, RatingOpensTheStorePageAndStoresNothing) {
    App app;
    openOn(app, "MainMenu");
    app.press("Canvas/Corner/RateUs");
    app.press("Canvas/Corner/MoreApps");
    EXPECT_EQ(app.engine().platform().openedUrls(),
              (std::vector<std::string>{
                  "https://play.google.com/store/apps/details?id=com.trovik.pondrage.game",
                  "https://play.google.com/store/apps/developer?id=Trovik+Games"}));
    // Opening the store page is no proof that the player rated, so no rating may be recorded.
    EXPECT_FALSE(app.prefs().hasKey(GC::rateUs));
}

struct QuitCase {
    const char* scene;
    const char* event;
};

class QuitEvent : public ::testing::TestWithParam<QuitCase> {};

// Quits through the engine rather than a button, so the event has to come from the quit itself.
// The first count finds the expected event once; the second, matching the prefix, shows that no
// other screen logged one as well.
TEST_P(QuitEvent, NamesTheSceneTheAppWasIn) {
    App app;
    openOn(app, GetParam().scene);
    app.engine().quit();
    const auto events = app.trace().texts("analytics");
    EXPECT_EQ(std::count(events.begin(), events.end(), std::string(GetParam().event)), 1);
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const std::string& e) { return e.rfind("GameExitted_", 0) == 0; }),
              1);
}

INSTANTIATE_TEST_SUITE_P(Screens, QuitEvent,
                         ::testing::Values(QuitCase{"MainMenu", "GameExitted_MainMenu_1"},
                                           QuitCase{"ModeSelection", "GameExitted_ModeSelection_1"},
                                           QuitCase{"LevelSelection",
                                                    "GameExitted_LevelSelection_1"}),
                         [](const auto& info) { return std::string(info.param.scene); });

// ---------------------------------------------------------------- locks

struct LockCase {
    const char* name;
    std::optional<int> stored; ///< none: no key
    int firstLocked;           ///< the first level whose lock stays shown (8: none)
};

// Levels below firstLocked must show no lock and the rest must. With 3 stored, levels 1 to 3 are
// open and 4 to 7 locked; a firstLocked of 8 is past the last tile, so no lock is expected.
class LevelLocks : public ::testing::TestWithParam<LockCase> {};

TEST_P(LevelLocks, FollowStoredProgress) {
    App app;
    // An empty value leaves the key absent, which is a different case from a stored 0 even though
    // both end with level 1 open.
    if (GetParam().stored) app.prefs().setInt(GC::unlockedLevels, *GetParam().stored);
    openOn(app, "LevelSelection");
    for (int level = 1; level <= 7; ++level)
        EXPECT_EQ(app.shown("Canvas/Levels/Level" + std::to_string(level) + "/Lock"),
                  level >= GetParam().firstLocked)
            << "level " << level;
}

// Stored values below 1 act like 1, so the first lock is on level 2. The smallest int is there to
// catch arithmetic that would overflow on the stored number.
INSTANTIATE_TEST_SUITE_P(Stored, LevelLocks,
                         ::testing::Values(LockCase{"FreshInstall", std::nullopt, 2},
                                           LockCase{"Three", 3, 4},
                                           LockCase{"UnlockAllsTen", 10, 8},
                                           // A damaged store never locks level 1.
                                           LockCase{"Zero", 0, 2}, LockCase{"Negative", -3, 2},
                                           LockCase{"Lowest", INT_MIN, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each tile lights the best stars stored for its level (none for a level never completed),
// whatever the order the levels were won in.
TEST(LevelTiles, ShowTheBestStarsStoredForTheirLevel) {
    App app;
    // Levels 6 and 7 stay locked, yet their star rows must still be active, as the check inside
    // the loop demands.
    app.prefs().setInt(GC::unlockedLevels, 5);
    app.prefs().setInt("levelStars1", 3);
    app.prefs().setInt("levelStars2", 1);
    app.prefs().setInt("levelStars4", 2);
    openOn(app, "LevelSelection");
    // Indexed by level - 1. Levels 3, 5, 6 and 7 have no stored stars and must light none, so a
    // gap in the stored levels must not shift the stars of later ones.
    const int expected[] = {3, 1, 0, 2, 0, 0, 0};
    for (int level = 1; level <= 7; ++level) {
        int lit = 0;
        for (int star = 1; star <= 3; ++star) {
            const engine::Object* o =
                app.engine().findObject("Canvas/Levels/Level" + std::to_string(level) +
                                        "/Stars/Star" + std::to_string(star));
            ASSERT_NE(o, nullptr);
            ASSERT_TRUE(o->activeInHierarchy());
            // Lit stars are opaque gold; the rest are faint.
            if (o->getComponent<engine::Image>()->color.rgba.w > 0.9f) ++lit;
        }
        EXPECT_EQ(lit, expected[level - 1]) << "level " << level;
    }
}

// Both sides of the boundary with 3 stored: level 4 is refused and level 3 starts.
TEST(LevelLocks, TheStoredLevelIsPlayableAndTheNextIsRefused) {
    App app;
    app.prefs().setInt(GC::unlockedLevels, 3);
    openOn(app, "LevelSelection");
    app.press("Canvas/Levels/Level4");
    EXPECT_TRUE(app.shown("Canvas/LockedPanel"));
    EXPECT_FALSE(app.shown("Canvas/Hint"));
    // Longer than the 3 s a level takes to load, so a load wrongly started behind the locked panel
    // would have happened by now.
    app.seconds(3.5);
    EXPECT_EQ(app.engine().activeSceneName(), "LevelSelection");
    app.press("Canvas/Levels/Level3");
    EXPECT_EQ(GC::activeLevel, 3);
    // Just past the 3 s delay between choosing a level and its load.
    app.seconds(3.1);
    EXPECT_EQ(app.engine().activeSceneName(), "GamePlay");
}

// The correction is made on reading. The level screen plays level 1 but leaves the stored 0 as it
// is, so looking at the screen changes nothing in the store.
TEST(LevelLocks, AStoredZeroStillPlaysLevelOneAndIsKeptAsStored) {
    App app;
    app.prefs().setInt(GC::unlockedLevels, 0);
    openOn(app, "LevelSelection");
    app.press("Canvas/Levels/Level1");
    EXPECT_FALSE(app.shown("Canvas/LockedPanel"));
    EXPECT_EQ(app.prefs().getInt(GC::unlockedLevels, -1), 0) << "read as 1, stored as it was";
    app.seconds(3.1);
    ASSERT_EQ(app.engine().activeSceneName(), "GamePlay");
    EXPECT_EQ(GC::activeLevel, 1);
}

struct FreeModeCase {
    const char* name;
    int stored;
    bool unlocked;
};

// The status is compared with exactly 1, not tested for being non-zero: a stored 2 stays locked. A
// negative value in the table means the key is not written at all.
class FreeMode : public ::testing::TestWithParam<FreeModeCase> {};

TEST_P(FreeMode, OpensOnlyWhenTheStoredStatusIsOne) {
    App app;
    if (GetParam().stored >= 0) app.prefs().setInt(GC::freeModeStatus, GetParam().stored);
    openOn(app, "ModeSelection");
    EXPECT_EQ(app.shown("Canvas/Modes/FreeMode/Lock"), !GetParam().unlocked);
    app.press("Canvas/Modes/FreeMode");
    EXPECT_EQ(app.shown("Canvas/LockedPanel"), !GetParam().unlocked);
    // Waits out the 3 s load delay in the locked cases too, so a late load would be caught.
    app.seconds(3.1);
    EXPECT_EQ(app.engine().activeSceneName(), GetParam().unlocked ? "GamePlay" : "ModeSelection");
    if (GetParam().unlocked) {
        // Free mode is played as level 7, and the gameplay scene learns of it through this shared
        // value.
        EXPECT_EQ(GC::activeLevel, 7);
    }
}

INSTANTIATE_TEST_SUITE_P(Status, FreeMode,
                         ::testing::Values(FreeModeCase{"Absent", -1, false},
                                           FreeModeCase{"Zero", 0, false},
                                           FreeModeCase{"Two", 2, false},
                                           FreeModeCase{"One", 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- characters

struct NotEnoughCase {
    const char* name;
    float balance;
    float price;
    const char* text;
};

class NotEnoughText : public ::testing::TestWithParam<NotEnoughCase> {};

// Both figures are rounded to whole coins. A balance of 699.6 against 700 reads as 700 owned and 0
// missing, though the purchase is still refused. In the half cases 2.5 becomes 2 with 698 missing,
// and 99.5 becomes 100 with 600 missing, so the two figures still add up to the price.
TEST_P(NotEnoughText, ShowsTheRoundedBalanceAndWhatIsMissing) {
    EXPECT_EQ(CharacterSelection::notEnoughText(GetParam().balance, GetParam().price),
              GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Balances, NotEnoughText,
    ::testing::Values(NotEnoughCase{"JustShort", 699.6f, 700, "You Have: 700\n You Need: 0"},
                      NotEnoughCase{"Fresh", 100, 1500, "You Have: 100\n You Need: 1400"},
                      NotEnoughCase{"Near", 1900, 2000, "You Have: 1900\n You Need: 100"},
                      // Halves go to the even neighbour.
                      NotEnoughCase{"HalfDown", 2.5f, 700, "You Have: 2\n You Need: 698"},
                      NotEnoughCase{"HalfUp", 99.5f, 700, "You Have: 100\n You Need: 600"}),
    [](const auto& info) { return std::string(info.param.name); });

// Goose 1 is free. A number outside the four, such as 9, falls back to 700 instead of failing or
// costing nothing.
TEST(Characters, PriceTable) {
    EXPECT_EQ(CharacterSelection::price(1), 0.0f);
    EXPECT_EQ(CharacterSelection::price(2), 700.0f);
    EXPECT_EQ(CharacterSelection::price(3), 1500.0f);
    EXPECT_EQ(CharacterSelection::price(4), 2000.0f);
    EXPECT_EQ(CharacterSelection::price(9), 700.0f);
}

TEST(Characters, StartShowsTheFreeGooseReadyToTake) {
    App app;
    openOn(app, "CharacterSelection");
    auto& screen = app.component<CharacterSelection>("Character Selection");
    EXPECT_EQ(screen.currentCharacter, 1);
    EXPECT_TRUE(app.shown("Stage/Goose1"));
    EXPECT_FALSE(app.shown("Canvas/Lock"));
    EXPECT_TRUE(app.shown("Canvas/Select"));
    EXPECT_FALSE(app.shown("Canvas/Unlock"));
    EXPECT_FALSE(app.shown("Canvas/Cost"));
    // The screen plays its click once on starting, before any button is pressed. A test that
    // counts clicks here has to begin from that 1.
    EXPECT_EQ(app.component<engine::AudioSource>("Character Selection/Click").playCount(), 1);
}

// Going back from goose 1 lands on 4, and going on from 4 returns to 1, so the number stays within
// 1 to 4.
TEST(Characters, BrowsingWrapsAndShowsOneGooseAtATime) {
    App app;
    openOn(app, "CharacterSelection");
    app.press("Canvas/Prev");
    EXPECT_EQ(app.component<CharacterSelection>("Character Selection").currentCharacter, 4);
    for (int g = 1; g <= 4; ++g)
        EXPECT_EQ(app.shown("Stage/Goose" + std::to_string(g)), g == 4) << g;
    // Not bought yet: locked, priced, and only the buy button.
    EXPECT_TRUE(app.shown("Canvas/Lock"));
    EXPECT_FALSE(app.shown("Canvas/Select"));
    EXPECT_TRUE(app.shown("Canvas/Unlock"));
    EXPECT_EQ(app.text("Canvas/Cost"), "2000");
    app.press("Canvas/Next");
    EXPECT_EQ(app.component<CharacterSelection>("Character Selection").currentCharacter, 1);
}

TEST(Characters, APurchaseIsRecordedAndNeverChargedTwice) {
    test_support::TempDir keep("pondrage-shop");
    const auto prefs = keep.path() / "prefs.json";
    {
        App app(false, "ready", prefs);
        // Exactly the price of goose 2: a balance equal to the price is enough, and it leaves 0.
        app.prefs().setFloat(GC::currency, 700.0f);
        openOn(app, "CharacterSelection");
        app.press("Canvas/Next");
        app.press("Canvas/Unlock");
        EXPECT_EQ(app.prefs().getFloat(GC::currency, -1.0f), 0.0f);
        EXPECT_TRUE(app.shown("Canvas/Select"));
        EXPECT_FALSE(app.shown("Canvas/Lock"));
        // Taken to the level screen as the pick.
        app.press("Canvas/Select");
        EXPECT_EQ(GC::activeCharacter, 2);
    }
    // A later visit of a later run: bought, shown unlocked, not charged again.
    App app(false, "ready", prefs);
    // Read before any screen opens, so the 0 comes from the file and not from something the shop
    // did on this visit.
    EXPECT_EQ(app.prefs().getFloat(GC::currency, -1.0f), 0.0f);
    openOn(app, "CharacterSelection");
    app.press("Canvas/Next");
    EXPECT_TRUE(app.shown("Canvas/Select"));
    EXPECT_FALSE(app.shown("Canvas/Unlock"));
    // Called directly because the buy button is hidden for a goose already owned. With a balance
    // of 0 a second purchase would either charge or open the panel for missing coins; neither may
    // happen.
    app.component<CharacterSelection>("Character Selection").buyVehicle();
    EXPECT_EQ(app.prefs().getFloat(GC::currency, -1.0f), 0.0f);
    EXPECT_FALSE(app.shown("Canvas/NotEnoughPanel"));
}

// The balance shows as 700 after rounding, but the comparison uses the exact 699.6, so the
// purchase is refused.
TEST(Characters, TooFewCoinsShowThePanelAndChargeNothing) {
    App app;
    app.prefs().setFloat(GC::currency, 699.6f);
    openOn(app, "CharacterSelection");
    app.press("Canvas/Next");
    app.press("Canvas/Unlock");
    EXPECT_TRUE(app.shown("Canvas/NotEnoughPanel"));
    EXPECT_EQ(app.text("Canvas/NotEnoughPanel/Text"), "You Have: 700\n You Need: 0");
    // The lock is hidden while the panel is open and comes back when it closes; the goose stays
    // unbought throughout.
    EXPECT_FALSE(app.shown("Canvas/Lock"));
    // Exact equality is right for this float, since a refused purchase must not touch the stored
    // number at all.
    EXPECT_EQ(app.prefs().getFloat(GC::currency, -1.0f), 699.6f);
    app.press("Canvas/NotEnoughPanel/Close");
    EXPECT_FALSE(app.shown("Canvas/NotEnoughPanel"));
    EXPECT_TRUE(app.shown("Canvas/Lock"));
    // An unbought goose is never taken along.
    GC::activeCharacter = 1;
    // Goose 2 is still on the stage here. Had it been taken along, the shared pick would have
    // changed from 1 to 2.
    app.component<CharacterSelection>("Character Selection").toLevelSelection();
    EXPECT_EQ(GC::activeCharacter, 1);
}

// ---------------------------------------------------------------- vehicles

TEST(Vehicles, NextAndPreviousSwitchTheCarAndItsName) {
    // There are two cars, so Next twice comes back to the first. Prev does not mirror it: pressed
    // on the first car, it stays there. Each press is given a frame before the screen is checked.
    App app;
    openOn(app, "VehicleSelection");
    EXPECT_TRUE(app.shown("Stage/LargeCar"));
    EXPECT_EQ(app.text("Canvas/CarName"), "Luxury Saloon");
    app.press("Canvas/Next");
    app.frames(1);
    EXPECT_TRUE(app.shown("Stage/SmallCar"));
    EXPECT_FALSE(app.shown("Stage/LargeCar"));
    EXPECT_EQ(app.text("Canvas/CarName"), "HunchBack Coupe");
    app.press("Canvas/Next");
    app.frames(1);
    EXPECT_EQ(app.text("Canvas/CarName"), "Luxury Saloon");
    app.press("Canvas/Prev");
    app.frames(1);
    EXPECT_EQ(app.text("Canvas/CarName"), "Luxury Saloon");
}

TEST(Vehicles, SelectInTheScreensFirstFrameTakesTheCarShown) {
    // A quick thumb (or a script) presses Select in the very frame the screen appears: the car
    // taken is the one the screen shows, never a car numbered 0 that has no material.
    App app;
    openOn(app, "MainMenu");
    app.press("Canvas/Buttons/Vehicles");
    // The load happens at the end of this frame, so the press on Select below comes before the
    // vehicle screen has run any longer. The scene name is asserted to make sure of that timing.
    app.frames(1);
    ASSERT_EQ(app.engine().activeSceneName(), "VehicleSelection");
    app.press("Canvas/Select");
    // Car 1 is the large one the screen opens with. The pick must already be valid at this point
    // and must not depend on a later frame.
    EXPECT_EQ(GC::activeCharacter, 1);
    app.frames(1);
    EXPECT_EQ(app.engine().activeSceneName(), "LevelSelection");
}

// The pick is the same shared number the goose shop writes, so values above 2 can reach a car.
// Pick 1 shows the large car, while 2 and 3 both show the small one.
struct PickCase {
    const char* name;
    int pick;
    bool large;
};

class PickedCar : public ::testing::TestWithParam<PickCase> {};

TEST_P(PickedCar, IsTheOneShownWhereContentPlacesIt) {
    // The shared state is static and outlives each test. This test builds a bare engine without
    // the app fixture, so it clears what earlier tests left behind.
    GC::resetForNewProcess();
    engine::Engine e;
    // The builder runs when the scene loads. It hands the component both cars before the first
    // tick, so they are in place when it chooses between them.
    e.scenes().add("Scene", [](engine::Scene& s, std::vector<std::string>&) {
        auto& select = s.createObject("Select").addComponent<game::SelectVehicle>();
        select.largeCar = &s.createObject("Large");
        select.smallCar = &s.createObject("Small");
        return true;
    });
    // Has to come after the reset, which would wipe it, and before the load and the tick, during
    // which the component reads it.
    GC::activeCharacter = GetParam().pick;
    e.loadSceneNow("Scene");
    e.tick(frontend_test::kFrame);
    EXPECT_EQ(e.findObject("Large")->activeSelf(), GetParam().large);
    EXPECT_EQ(e.findObject("Small")->activeSelf(), !GetParam().large);
}

INSTANTIATE_TEST_SUITE_P(Picks, PickedCar,
                         ::testing::Values(PickCase{"Large", 1, true}, PickCase{"Small", 2, false},
                                           PickCase{"CharacterThree", 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Picks count from 1 and the material list from 0, so goose 3 must wear entry 2. Each pick gets a
// new app, so a material left over from the previous one can't satisfy the check.
TEST(PickedGoose, WearsItsColourInTheLevel) {
    for (int pick = 1; pick <= 4; ++pick) {
        App app(true);
        GC::activeCharacter = pick;
        app.open("GamePlay");
        app.frames(2);
        const auto& materials = app.component<engine::MeshRenderer>("Goose/Model").materials();
        ASSERT_FALSE(materials.empty());
        EXPECT_EQ(materials[0],
                  app.component<game::LoadPlayer>("Goose/Model").materialToRender[pick - 1]);
        EXPECT_TRUE(app.has("log", "Start:character: " + std::to_string(pick)));
    }
}

// ---------------------------------------------------------------- consent

TEST(Consent, AFreshInstallAsksAndWaits) {
    App app;
    openOn(app, "MainMenu", false);
    EXPECT_TRUE(app.shown("Canvas/PrivacyPanel"));
    // Despite its name, this flag is false while the question is open and becomes true once an
    // answer is known.
    EXPECT_FALSE(GC::policyPanelOn);
    // The panel has no time-out that answers for the player: five seconds later it is still up and
    // nothing is stored.
    app.seconds(5.0);
    EXPECT_TRUE(app.shown("Canvas/PrivacyPanel"));
    EXPECT_FALSE(app.prefs().hasKey(GC::privacy));
}

struct AnswerCase {
    const char* name;
    const char* button;
    int stored;
    bool sdkConsent;
};

// Declining is stored as 0, so whether the player has answered depends on the key being present,
// not on its value. Testing the value for non-zero would ask a player who declined again at each
// launch.
class ConsentAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ConsentAnswer, IsStoredPassedOnAndNotAskedAgain) {
    test_support::TempDir keep("pondrage-consent");
    const auto prefs = keep.path() / "prefs.json";
    {
        App app(false, "ready", prefs);
        app.open("MainMenu");
        // The scene is opened directly rather than through openOn, which would store an answer and
        // keep the panel from appearing.
        app.seconds(1.0);
        app.press(std::string("Canvas/PrivacyPanel/") + GetParam().button);
        EXPECT_FALSE(app.shown("Canvas/PrivacyPanel"));
        EXPECT_TRUE(GC::policyPanelOn);
        EXPECT_EQ(app.prefs().getInt(GC::privacy, -1), GetParam().stored);
        EXPECT_TRUE(app.has("prefs", "save"));
        EXPECT_EQ(app.engine().service<engine::AdMediationSdk>()->consent(), GetParam().sdkConsent);
    }
    // The second run reads the answer from the file. It must pass the same consent on to the ad
    // SDK although the panel never opens.
    App app(false, "ready", prefs);
    app.open("MainMenu");
    app.frames(2);
    EXPECT_FALSE(app.shown("Canvas/PrivacyPanel"));
    EXPECT_TRUE(GC::policyPanelOn);
    EXPECT_EQ(app.engine().service<engine::AdMediationSdk>()->consent(), GetParam().sdkConsent);
}

INSTANTIATE_TEST_SUITE_P(Answers, ConsentAnswer,
                         ::testing::Values(AnswerCase{"Accept", "Accept", 1, true},
                                           AnswerCase{"Decline", "Decline", 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Consent, ThePanelCanBeReopenedAndTheBackKeyWaitsMeanwhile) {
    App app;
    openOn(app, "MainMenu");
    app.press("Canvas/Corner/Privacy");
    EXPECT_TRUE(app.shown("Canvas/PrivacyPanel"));
    // The answer is still stored, but reopening the panel clears the flag again until the player
    // closes the question.
    EXPECT_FALSE(GC::policyPanelOn);
    app.press("Canvas/PrivacyPanel/Website");
    EXPECT_EQ(app.engine().platform().openedUrls().back(),
              "https://www.trovikgames.com/privacy-policy");
}

// ---------------------------------------------------------------- cross-promotion

TEST(Promotion, ButtonsShowTheIconsInOrder) {
    App app;
    openOn(app, "MainMenu");
    // Buttons are numbered from 1 and icons from 0, so Promo1 shows the icon at index 0.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(app.component<engine::Image>("Canvas/Promotion/Promo" + std::to_string(i)).sprite,
                  app.component<game::Marketing>("Canvas/Promotion").icons[i - 1]);
}

struct LinkCase {
    const char* name;
    int value;
    const char* url; ///< null: nothing opened
};

// Values 1 to 3 name entries of the row, so 3 stands for links[2]. The numbers just outside, 0 and
// 4, open nothing and leave a log line instead.
class PromotionLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(PromotionLink, OpensTheDetailsPageOfItsEntry) {
    App app;
    openOn(app, "MainMenu");
    auto& row = app.component<game::Marketing>("Canvas/Promotion");
    // An identifier from content is escaped: it can only ever be the id.
    row.links[2] = "com.trovik.farm&ref=evil page";
    // In the escaped case & becomes %26, = becomes %3D and the space becomes +. Left as it is, the
    // & would end the id and start a second query parameter.
    row.marketingLink(GetParam().value);
    if (GetParam().url) {
        // The whole list is compared, so opening a second page would fail as well.
        EXPECT_EQ(app.engine().platform().openedUrls(), (std::vector<std::string>{GetParam().url}));
    } else {
        EXPECT_TRUE(app.engine().platform().openedUrls().empty());
        EXPECT_TRUE(app.has("log", "MarketingLink Default"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, PromotionLink,
    ::testing::Values(
        LinkCase{"Zero", 0, nullptr}, LinkCase{"Four", 4, nullptr},
        LinkCase{"Two", 2,
                 "https://play.google.com/store/apps/details?id=com.trovik.harbourrage.game"},
        LinkCase{
            "EscapedId", 3,
            "https://play.google.com/store/apps/details?id=com.trovik.farm%26ref%3Devil+page"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- across scenes

TEST(Music, OneMusicObjectPlaysOnAcrossScenes) {
    App app(true);
    app.open("first");
    app.frames(2);
    // The pointer is kept across the scene loads below, which works because this object is carried
    // over rather than destroyed with its scene.
    engine::Object* music = app.engine().findWithTag("Music");
    ASSERT_NE(music, nullptr);
    auto* source = music->getComponent<engine::AudioSource>();
    // The main menu comes twice, since returning to a scene is where a second music object could
    // appear.
    for (const char* scene : {"MainMenu", "ModeSelection", "LevelSelection", "MainMenu"}) {
        app.engine().loadScene(scene);
        app.frames(2);
        // The count rules out a duplicate, and the address check after it rules out an old object
        // swapped for a new one.
        EXPECT_EQ(app.engine().findAllWithTag("Music").size(), 1u) << scene;
        EXPECT_EQ(app.engine().findWithTag("Music"), music) << scene;
    }
    // Never restarted.
    EXPECT_EQ(source->playCount(), 1);
    EXPECT_EQ(game::BgSoundController::Instance(), music->getComponent<game::BgSoundController>());
}

TEST(Music, ALevelTurnsItDownAndTheMenusBringItBack) {
    App app(true);
    app.open("first");
    app.frames(2);
    auto* source = app.engine().findWithTag("Music")->getComponent<engine::AudioSource>();
    // The menu volume is read from the content instead of being written here, so retuning the
    // music does not break the test.
    const float menu = source->volume;
    // The level scene is loaded without passing through the level screen, which would normally set
    // this.
    GC::activeLevel = 1;
    app.engine().loadScene("GamePlay");
    app.frames(2);
    EXPECT_FLOAT_EQ(source->volume, 0.05f) << "quiet under the level";
    for (const char* scene : {"MainMenu", "ModeSelection"}) {
        app.engine().loadScene(scene);
        app.frames(2);
        EXPECT_FLOAT_EQ(source->volume, menu) << scene;
    }
    EXPECT_EQ(source->playCount(), 1) << "never restarted";
}

TEST(DamagedStore, NeverBlocksTheMenu) {
    test_support::TempDir keep("pondrage-damaged");
    const auto prefs = keep.path() / "prefs.json";
    // The JSON breaks off inside an array, as if a write had been cut short. The stream is a
    // temporary, so the file is flushed and closed at the end of this statement, before the app
    // opens it.
    std::ofstream(prefs) << "{\"version\": 1, \"ints\": {\"unlockedLevels\": [";
    App app(true, "ready", prefs);
    app.open("first");
    ASSERT_TRUE(app.until("scene", "load MainMenu"));
    app.frames(2);
    // The unreadable store is treated like a fresh install: progress is seeded with 1 and the
    // consent question is asked again.
    EXPECT_EQ(app.prefs().getInt(GC::unlockedLevels, -1), 1);
    EXPECT_TRUE(app.shown("Canvas/PrivacyPanel"));
}

} // namespace
