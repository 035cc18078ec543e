// Looking components up by type on one object: the exact type, a base type whose derived
// components come first, a class derived without describing itself, and a plain interface
// mixed into a component. Each answer must be the one dynamic_cast gives, the first time a pair
// of types meets and every time after.
#include "core_fixture.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using coretest::CoreTest;

namespace {

/// Not a component: a role some components play.
class Honks {
public:
    virtual ~Honks() = default;
    virtual int honk() const = 0;
};

class Vehicle : public engine::Component {
    ENGINE_COMPONENT(Vehicle)
public:
    static void describe(engine::TypeBuilder<Vehicle>&) {}
};

class Truck : public Vehicle {
    ENGINE_COMPONENT(Truck)
public:
    static void describe(engine::TypeBuilder<Truck>& t) { t.base(Vehicle::staticType()); }
};

/// Derived without the macro: it goes by its base's descriptor.
class Tanker : public Truck {};

class Horn : public engine::Component, public Honks {
    ENGINE_COMPONENT(Horn)
public:
    int honk() const override { return 1; }
    static void describe(engine::TypeBuilder<Horn>&) {}
};

/// Another role, with data of its own, so the roles of a class that plays both lie at other
/// places in it than Horn's one.
class Beeps {
public:
    virtual ~Beeps() = default;
    virtual int beep() const = 0;
    int volume = 3;
};

class Siren : public engine::Component, public Beeps, public Honks {
    ENGINE_COMPONENT(Siren)
public:
    int honk() const override { return 2; }
    int beep() const override { return volume; }
    static void describe(engine::TypeBuilder<Siren>&) {}
};

class Wheel : public engine::Component {
    ENGINE_COMPONENT(Wheel)
public:
    static void describe(engine::TypeBuilder<Wheel>&) {}
};

enum class Kind { Vehicle, Truck, Tanker, Horn, Siren, Wheel };

engine::Component& add(engine::Object& o, Kind k) {
    switch (k) {
    case Kind::Vehicle:
        return o.addComponent<Vehicle>();
    case Kind::Truck:
        return o.addComponent<Truck>();
    case Kind::Tanker:
        return o.addComponent<Tanker>();
    case Kind::Horn:
        return o.addComponent<Horn>();
    case Kind::Siren:
        return o.addComponent<Siren>();
    case Kind::Wheel:
        return o.addComponent<Wheel>();
    }
    return o.addComponent<Wheel>();
}

/// What dynamic_cast finds first on the object, the answer the lookup must give.
template <class T>
T* firstByCast(const engine::Object& o) {
    for (const auto& c : o.components())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> allByCast(const engine::Object& o) {
    std::vector<T*> out;
    for (const auto& c : o.components())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

class ComponentKin : public CoreTest {
protected:
    engine::Object* holder = nullptr;
    void SetUp() override {
        addScene("Yard", [this](engine::Scene& s) { holder = &s.createObject("Holder"); });
        engine.loadSceneNow("Yard");
    }

    /// Every asked type against dynamic_cast's answer on `o`.
    void expectAsCast(const engine::Object& o, const std::string& what) {
        EXPECT_EQ(o.getComponent<Vehicle>(), firstByCast<Vehicle>(o)) << what;
        EXPECT_EQ(o.getComponent<Truck>(), firstByCast<Truck>(o)) << what;
        EXPECT_EQ(o.getComponent<Tanker>(), firstByCast<Tanker>(o)) << what;
        EXPECT_EQ(o.getComponent<Horn>(), firstByCast<Horn>(o)) << what;
        EXPECT_EQ(o.getComponent<Honks>(), firstByCast<Honks>(o)) << what;
        EXPECT_EQ(o.getComponent<Beeps>(), firstByCast<Beeps>(o)) << what;
        EXPECT_EQ(o.getComponents<Honks>(), allByCast<Honks>(o)) << what;
        // A role found is the component's own part: calls through it reach that component.
        for (Honks* h : o.getComponents<Honks>())
            EXPECT_EQ(h->honk(), dynamic_cast<Siren*>(h) ? 2 : 1) << what;
        EXPECT_EQ(o.getComponent<Wheel>(), firstByCast<Wheel>(o)) << what;
        EXPECT_EQ(o.getComponent<engine::Component>(), firstByCast<engine::Component>(o)) << what;
        EXPECT_EQ(o.getComponents<Vehicle>(), allByCast<Vehicle>(o)) << what;
        EXPECT_EQ(o.getComponents<Truck>(), allByCast<Truck>(o)) << what;
    }
};

} // namespace

TEST_F(ComponentKin, ABaseTypeFindsTheFirstOfItsKinWhateverTheOrder) {
    // Every order of four kinds on one object, each asked twice over (the second time answered
    // from what the first taught), the whole round run twice more on fresh objects.
    std::array<Kind, 4> kinds = {Kind::Vehicle, Kind::Truck, Kind::Tanker, Kind::Horn};
    int orders = 0;
    do {
        engine::Object& o = holder->createChild("O" + std::to_string(orders++));
        std::string what;
        for (Kind k : kinds) {
            add(o, k);
            what += std::to_string(static_cast<int>(k));
        }
        expectAsCast(o, what);
        expectAsCast(o, what + " again");
    } while (std::next_permutation(kinds.begin(), kinds.end()));
    EXPECT_EQ(orders, 24);
}

TEST_F(ComponentKin, AnswersForOneObjectHoldOnAnotherWithOtherKinds) {
    struct Case {
        std::vector<Kind> kinds;
        const char* name;
    };
    const Case cases[] = {
        {{}, "none"},
        {{Kind::Wheel}, "a stranger alone"},
        {{Kind::Wheel, Kind::Horn}, "strangers"},
        {{Kind::Wheel, Kind::Tanker}, "a stranger, then an undescribed grandchild"},
        {{Kind::Truck}, "a child alone"},
        {{Kind::Vehicle, Kind::Truck}, "the base before the child"},
        {{Kind::Tanker, Kind::Vehicle, Kind::Horn}, "the grandchild first"},
        {{Kind::Horn, Kind::Wheel, Kind::Vehicle}, "the base last"},
        {{Kind::Siren, Kind::Horn}, "two roles, then one"},
        {{Kind::Horn, Kind::Siren, Kind::Siren}, "one role, then two twice"},
    };
    // Learnt in one order of cases, checked again in the reverse order.
    for (const Case& c : cases) {
        engine::Object& o = holder->createChild(c.name);
        for (Kind k : c.kinds)
            add(o, k);
        expectAsCast(o, c.name);
    }
    for (auto it = std::rbegin(cases); it != std::rend(cases); ++it)
        expectAsCast(*holder->find(it->name), std::string(it->name) + " (reversed)");
}

TEST_F(ComponentKin, TheHierarchyLookupsFollowTheSameRule) {
    engine::Object& top = holder->createChild("Top");
    add(top, Kind::Wheel);
    engine::Object& mid = top.createChild("Mid");
    add(mid, Kind::Horn);
    engine::Object& low = mid.createChild("Low");
    Truck& truck = static_cast<Truck&>(add(low, Kind::Tanker));
    EXPECT_EQ(top.getComponentInChildren<Vehicle>(), &truck);
    EXPECT_EQ(top.getComponentInChildren<Honks>(), mid.getComponent<Horn>());
    EXPECT_EQ(low.getComponentInParent<Wheel>(), top.getComponent<Wheel>());
    EXPECT_EQ(low.getComponentInParent<Truck>(), &truck);
    EXPECT_EQ(mid.getComponentInParent<Vehicle>(), nullptr);
}
