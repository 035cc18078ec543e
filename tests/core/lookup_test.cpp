// Finding objects and components: by tag, by type, through the hierarchy and by path.
#include "core_fixture.h"
#include "tests/support/param_name.h"

using coretest::CoreTest;
using coretest::Probe;
using coretest::Quiet;

namespace {

// A small town:
//   Town
//     Street
//       Car1 (car, inactive)
//       Car2 (car)
//     Park (inactive)
//       Goose (Player)
//   Music (Music)
class Lookup : public CoreTest {
protected:
    // Borrowed pointers: the scene owns the objects. They are null until SetUp loads the scene,
    // and once another scene has replaced Town only an object marked to survive may still be used.
    engine::Object* town = nullptr;
    engine::Object* street = nullptr;
    engine::Object* car1 = nullptr;
    engine::Object* car2 = nullptr;
    engine::Object* park = nullptr;
    engine::Object* goose = nullptr;
    engine::Object* music = nullptr;

    // The pointers above are filled in while loadSceneNow runs the builder, so the tests can use
    // them as soon as SetUp returns.
    void SetUp() override {
        addScene("Town", [this](engine::Scene& s) {
            town = &s.createObject("Town");
            // Quiet sits on Town alone, so a search for it has exactly one right answer and
            // Music's tree has none.
            town->addComponent<Quiet>();
            street = &s.createObject("Street", town);
            car1 = &s.createObject("Car1", street);
            car1->setTag("car");
            car1->addComponent<Probe>();
            // Car1 comes before Car2 and is inactive: a search that ignored the active state would
            // return the wrong car.
            car1->setActive(false);
            car2 = &s.createObject("Car2", street);
            car2->setTag("car");
            car2->addComponent<Probe>();
            park = &s.createObject("Park", town);
            // Only Park is switched off; Goose keeps its own active flag, which separates "active
            // itself" from "active in the tree".
            park->setActive(false);
            goose = &s.createObject("Goose", park);
            goose->setTag("Player");
            goose->addComponent<Probe>();
            music = &s.createObject("Music");
            music->setTag("Music");
        });
        engine.loadSceneNow("Town");
    }
};

} // namespace

TEST_F(Lookup, ByTagFindsActiveObjectsOnly) {
    EXPECT_EQ(engine.findWithTag("car"), car2);
    EXPECT_EQ(engine.findAllWithTag("car"), (std::vector<engine::Object*>{car2}));
    // Active itself but under an inactive parent: not found.
    EXPECT_EQ(engine.findWithTag("Player"), nullptr);
    // Switching on the parent is enough, since Goose's own flag was never cleared.
    park->setActive(true);
    EXPECT_EQ(engine.findWithTag("Player"), goose);
    car1->setActive(true);
    // The comparison is order sensitive: Car1 is listed before Car2, its later sibling.
    EXPECT_EQ(engine.findAllWithTag("car"), (std::vector<engine::Object*>{car1, car2}));
    EXPECT_EQ(engine.findWithTag("enemy"), nullptr);
}

TEST_F(Lookup, TagsAreCaseSensitive) {
    car2->setTag("Enemy");
    EXPECT_EQ(engine.findWithTag("enemy"), nullptr);
    EXPECT_EQ(engine.findWithTag("Enemy"), car2);
    EXPECT_TRUE(car2->compareTag("Enemy"));
    EXPECT_FALSE(car2->compareTag("enemy"));
    EXPECT_EQ(street->tag(), "Untagged");
}

TEST_F(Lookup, ByTagAlsoSearchesSurvivingObjects) {
    // Must come before the load, or Music would go with Town. After the load the other fixture
    // pointers name destroyed objects, so only music is used.
    music->dontDestroyOnLoad();
    addScene("Empty", [](engine::Scene&) {});
    engine.loadSceneNow("Empty");
    EXPECT_EQ(engine.findWithTag("Music"), music);
    // Surviving a load gives no exemption from the active rule.
    music->setActive(false);
    EXPECT_EQ(engine.findWithTag("Music"), nullptr);
}

TEST_F(Lookup, ByTypeFindsAComponentOnAnActiveObject) {
    // Car1 and Goose hold a Probe too, but neither is active in the tree, which leaves Car2's as
    // the single answer.
    EXPECT_EQ(engine.findObjectOfType<Probe>(), car2->getComponent<Probe>());
    car2->setActive(false);
    EXPECT_EQ(engine.findObjectOfType<Probe>(), nullptr);
    EXPECT_EQ(engine.findObjectOfType<Quiet>(), town->getComponent<Quiet>());
}

TEST_F(Lookup, InParentSearchesThisObjectThenItsAncestors) {
    // Neither Car2 nor Street has a Quiet, so the search climbs two levels to Town.
    EXPECT_EQ(car2->getComponentInParent<Quiet>(), town->getComponent<Quiet>());
    EXPECT_EQ(car2->getComponentInParent<Probe>(), car2->getComponent<Probe>());
    // The search only goes up: the Probes on the cars below Street do not count.
    EXPECT_EQ(street->getComponentInParent<Probe>(), nullptr);
    EXPECT_EQ(music->getComponentInParent<Quiet>(), nullptr);
}

TEST_F(Lookup, InChildrenSearchesDepthFirstAndSkipsInactiveUnlessAsked) {
    EXPECT_EQ(town->getComponentInChildren<Probe>(), car2->getComponent<Probe>());
    EXPECT_EQ(town->getComponentInChildren<Probe>(true), car1->getComponent<Probe>());
    // Park itself is inactive, yet Goose is found: an inactive starting object does not hide
    // children whose own flag is on.
    EXPECT_EQ(park->getComponentInChildren<Probe>(), goose->getComponent<Probe>());
    EXPECT_EQ(town->getComponentInChildren<Quiet>(), town->getComponent<Quiet>());
    EXPECT_EQ(street->getComponentInChildren<Quiet>(), nullptr);
    // Two Probes remain, and both are skipped: Car1 is inactive and Goose lies under the inactive
    // Park.
    car2->setActive(false);
    EXPECT_EQ(town->getComponentInChildren<Probe>(), nullptr);
}

struct PathCase {
    const char* path;
    const char* expect; ///< the found object's path, or "" for none
};

class LookupPaths : public Lookup, public ::testing::WithParamInterface<PathCase> {};

TEST_P(LookupPaths, ByPathFromTheSceneRoot) {
    const PathCase& c = GetParam();
    engine::Object* found = engine.findObject(c.path);
    // An empty expectation means that nothing may be found, so the test looks at the first
    // character only.
    if (*c.expect) {
        // Asserted rather than expected, because the next line dereferences the pointer.
        ASSERT_NE(found, nullptr) << c.path;
        EXPECT_EQ(found->path(), c.expect);
        EXPECT_EQ(engine.activeScene()->find(c.path), found);
    } else {
        EXPECT_EQ(found, nullptr) << c.path;
    }
}

// The failing paths each break one rule: "Street" is not a root, "Town/Car2" skips a level, Car3
// does not exist, and an empty path or a trailing slash names nothing. Goose is found although
// Park is inactive, so paths ignore the active state.
INSTANTIATE_TEST_SUITE_P(
    Core, LookupPaths,
    ::testing::Values(PathCase{"Town", "Town"}, PathCase{"Town/Street/Car2", "Town/Street/Car2"},
                      PathCase{"Town/Park/Goose", "Town/Park/Goose"}, PathCase{"Music", "Music"},
                      PathCase{"Street", ""}, PathCase{"Town/Car2", ""},
                      PathCase{"Town/Street/Car3", ""}, PathCase{"", ""}, PathCase{"Town/", ""}),
    // Two paths fold to the same words ("Town", "Town/"): the case number keeps them apart.
    [](const auto& info) {
        // Test names must be unique and not empty; "Town" is case 0 and "Town/" case 8, and the
        // index also gives the empty path a name.
        return std::to_string(info.index) + "_" + test_support::paramName(info.param.path);
    });

TEST_F(Lookup, RelativePathFromAnObject) {
    // The path starts at the object's children, and Car1 is found although it is inactive.
    EXPECT_EQ(town->find("Street/Car1"), car1);
    EXPECT_EQ(street->find("Car2"), car2);
    // The starting object is not a step of its own path.
    EXPECT_EQ(street->find("Street"), nullptr);
    EXPECT_TRUE(goose->isDescendantOf(*town));
    EXPECT_FALSE(town->isDescendantOf(*goose));
}

TEST_F(Lookup, SameNamedSiblingsAreSearchedInTurn) {
    engine::Object& twin = engine.activeScene()->createObject("Street", town);
    twin.createChild("Bus");
    EXPECT_EQ(engine.findObject("Town/Street"), street);
    // The first Street has no Bus, so the search has to go back and try the second one instead of
    // stopping at the first name that matches.
    EXPECT_EQ(engine.findObject("Town/Street/Bus"), &twin.child(0));
}

TEST_F(Lookup, TaggedListFollowsRetagsAndDestruction) {
    // Sorted by name, so the checks do not depend on the order in which the engine keeps its list.
    auto tagged = [&](const char* tag) {
        std::vector<engine::Object*> v = engine.objectsTagged(tag);
        std::sort(v.begin(), v.end(), [](auto* a, auto* b) { return a->name() < b->name(); });
        return v;
    };
    // Inactive objects are listed too: the reader decides what counts as shown.
    EXPECT_EQ(tagged("car"), (std::vector<engine::Object*>{car1, car2}));
    // Town, Street and Park carry the default tag, but objects with it are not listed.
    EXPECT_TRUE(engine.objectsTagged("Untagged").empty());
    car1->setTag("wreck");
    EXPECT_EQ(tagged("car"), (std::vector<engine::Object*>{car2}));
    EXPECT_EQ(tagged("wreck"), (std::vector<engine::Object*>{car1}));
    car2->setTag("Untagged");
    EXPECT_TRUE(engine.objectsTagged("car").empty());
    engine::Object& car3 = engine.activeScene()->createObject("Car3", street);
    car3.setTag("car");
    car1->setTag("car");
    // Takes effect at once, without a tick: Car1 had just rejoined the "car" list and must leave
    // it again. The car1 pointer is dead from here on.
    engine.destroyImmediate(*car1);
    EXPECT_EQ(tagged("car"), (std::vector<engine::Object*>{&car3}));
    // A scene switch takes its objects out of every list; the survivor stays.
    music->dontDestroyOnLoad();
    addScene("Empty", [](engine::Scene&) {});
    engine.loadSceneNow("Empty");
    engine.tick(coretest::kFrame);
    EXPECT_TRUE(engine.objectsTagged("car").empty());
    EXPECT_TRUE(engine.objectsTagged("Player").empty());
    EXPECT_EQ(tagged("Music"), (std::vector<engine::Object*>{music}));
}

TEST_F(Lookup, TreeOrderPutsParentsFirstThenSiblingsInOrder) {
    const engine::Scene& s = *engine.activeScene();
    struct Case {
        engine::Object* a;
        engine::Object* b;
        bool before;
    };
    // Cousins are ordered by their parents: Car2 comes before Park because Street does, and Goose
    // after Car1 for the same reason. Whole trees follow the order of their roots, so Goose
    // precedes Music. The last case shows that the order is strict: an object does not precede
    // itself.
    const Case cases[] = {
        {town, street, true}, {street, town, false}, {car1, car2, true},  {car2, car1, false},
        {car2, park, true},   {goose, car1, false},  {town, goose, true}, {goose, music, true},
        {music, car1, false}, {car1, car1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.precedes(*c.a, *c.b), c.before) << c.a->path() << " before " << c.b->path();
    // A move under another parent moves it in the order too.
    goose->setParent(street);
    // Goose is now Street's last child: after Car2, but ahead of Park, which used to be its
    // parent.
    EXPECT_TRUE(s.precedes(*goose, *park));
    EXPECT_TRUE(s.precedes(*car2, *goose));
}

TEST_F(Lookup, AnObjectsStreamIsTheOneNamedByItsPath) {
    // An effect's or a sound's own stream is named by its object's path: the same draws whether
    // the name is spelt out or not, and different objects draw differently.
    std::vector<std::uint64_t> firsts;
    for (const engine::Object* o : {town, street, car1, car2, goose, music}) {
        engine::Random byName = engine.randomStream("particles:" + o->path());
        engine::Random byObject = engine.randomStream("particles:", *o);
        // Several draws are compared, so the two streams must agree beyond their first value.
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(byObject.next(), byName.next()) << o->path();
        firsts.push_back(engine.randomStream("particles:", *o).next());
    }
    // Sorting puts equal values side by side, where adjacent_find would see them.
    std::sort(firsts.begin(), firsts.end());
    EXPECT_EQ(std::adjacent_find(firsts.begin(), firsts.end()), firsts.end());
}
