// Type descriptors: the name, factory, fields and named operations a component type registers.
#include "core_fixture.h"
#include "engine/ui/widgets.h"

using coretest::CoreTest;
using coretest::Probe;

namespace {

// Checks what a component type tells the engine about itself. Crate and BigCrate fill a
// TypeBuilder in describe(), and the tests read the result back through staticType() or through a
// registry. Some tests only look up fields and operations by name and compare their kinds. Others
// write into a live Crate through the fields found, or make one from its registered descriptor,
// and then read the plain C++ members to see what arrived.
class Crate : public engine::Component {
    ENGINE_COMPONENT(Crate)
public:
    bool breakable = false;
    int hits = 0;
    float mass = 1.0f;
    std::string label;
    engine::Vec3 offset{0.0f};
    engine::Color tint;
    engine::Object* pivot = nullptr;
    engine::Label* text = nullptr;
    std::vector<engine::Object*> parts;
    std::vector<float> weights;
    // A Ref gets the same field kind as a raw pointer: anchor is an ObjectRef like pivot, caption
    // a ComponentRef like text.
    engine::Ref<engine::Object> anchor;
    engine::Ref<engine::Label> caption;
    engine::Bindings onBreak;
    // Left out of describe() on purpose of the lookup test: findField("smashed") must give null,
    // while the member still counts smash() calls.
    int smashed = 0;
    void smash() { ++smashed; }
    static void describe(engine::TypeBuilder<Crate>& t) {
        // These strings are the keys the tests look up. Only pivot goes through required(), which
        // sets the flag the test compares with that of hits.
        t.field("breakable", &Crate::breakable)
            .field("hits", &Crate::hits)
            .field("mass", &Crate::mass)
            .field("label", &Crate::label)
            .field("offset", &Crate::offset)
            .field("tint", &Crate::tint)
            .required("pivot", &Crate::pivot)
            .field("text", &Crate::text)
            .field("parts", &Crate::parts)
            .field("weights", &Crate::weights)
            .field("anchor", &Crate::anchor)
            .field("caption", &Crate::caption)
            .field("onBreak", &Crate::onBreak);
        t.op("smash", &Crate::smash);
    }
};

/// Derives from a described type and keeps its fields and operations.
class BigCrate : public Crate {
    ENGINE_COMPONENT(BigCrate)
public:
    // Does nothing; only its signature matters, since the float parameter is what makes the
    // operation's argument kind Float.
    void grow(float) {}
    static void describe(engine::TypeBuilder<BigCrate>& t) {
        // This describe() hides Crate's, so the base has to be named here for hits and smash to be
        // found on BigCrate too.
        t.base(Crate::staticType());
        t.op("grow", &BigCrate::grow);
    }
};

} // namespace

TEST(CoreTypes, DescriptorListsFieldsWithTheirKinds) {
    const engine::TypeInfo& t = Crate::staticType();
    EXPECT_EQ(t.name, "Crate");
    struct Want {
        const char* name;
        engine::FieldKind kind;
    };
    // One row for each described field. The loop goes from this table to the descriptor, so a
    // field added to describe() but not here goes unnoticed.
    const Want wants[] = {
        {"breakable", engine::FieldKind::Bool},   {"hits", engine::FieldKind::Int},
        {"mass", engine::FieldKind::Float},       {"label", engine::FieldKind::String},
        {"offset", engine::FieldKind::Vec3},      {"tint", engine::FieldKind::Color},
        {"pivot", engine::FieldKind::ObjectRef},  {"text", engine::FieldKind::ComponentRef},
        {"parts", engine::FieldKind::Array},      {"weights", engine::FieldKind::Array},
        {"anchor", engine::FieldKind::ObjectRef}, {"caption", engine::FieldKind::ComponentRef},
        {"onBreak", engine::FieldKind::Bindings}};
    for (const Want& w : wants) {
        const engine::FieldInfo* f = t.findField(w.name);
        // Stops the test on a missing field, before the next line reads through the null pointer.
        ASSERT_NE(f, nullptr) << w.name;
        EXPECT_EQ(f->kind, w.kind) << w.name;
    }
    // Compared by address: staticType() has to return the same descriptor object on each call.
    EXPECT_EQ(t.findField("text")->refType, &engine::Label::staticType());
    EXPECT_EQ(t.findField("caption")->refType, &engine::Label::staticType());
    EXPECT_EQ(t.findField("parts")->elementKind, engine::FieldKind::ObjectRef);
    EXPECT_EQ(t.findField("weights")->elementKind, engine::FieldKind::Float);
    EXPECT_TRUE(t.findField("pivot")->required);
    EXPECT_FALSE(t.findField("hits")->required);
    EXPECT_EQ(t.findField("smashed"), nullptr);
}

TEST_F(CoreTest, FieldsAreSetThroughTheDescriptor) {
    // Built directly, not loaded. As a local it is destroyed before the fixture's engine, which it
    // was given.
    engine::Scene s(engine, "S");
    engine::Object& o = s.createObject("O");
    engine::Object& pivot = s.createObject("Pivot");
    engine::Label& label = s.createObject("Text").addComponent<engine::Label>();
    Crate& c = o.addComponent<Crate>();
    const engine::TypeInfo& t = Crate::staticType();
    t.findField("breakable")->set(c, {true});
    t.findField("hits")->set(c, {3});
    t.findField("mass")->set(c, {2}); // a whole number is a fine float
    t.findField("label")->set(c, {std::string("barrel")});
    t.findField("offset")->set(c, {engine::Vec3{1, 2, 3}});
    t.findField("tint")->set(c, {engine::Vec4{1, 0, 0, 1}});
    t.findField("pivot")->set(c, {&pivot});
    // A component reference travels as a Component*; the check on c.text shows that the setter
    // turns it back into the same Label.
    t.findField("text")->set(c, {static_cast<engine::Component*>(&label)});
    t.findField("parts")->set(c, {engine::FieldArray{{&pivot}, {&o}}});
    // Elements convert one by one, as mass does: the whole number 1 arrives as 1.0f beside 0.5f.
    t.findField("weights")->set(c, {engine::FieldArray{{0.5f}, {1}}});
    EXPECT_TRUE(c.breakable);
    EXPECT_EQ(c.hits, 3);
    EXPECT_FLOAT_EQ(c.mass, 2.0f);
    EXPECT_EQ(c.label, "barrel");
    EXPECT_EQ(c.offset, (engine::Vec3{1, 2, 3}));
    EXPECT_EQ(c.tint.rgba, (engine::Vec4{1, 0, 0, 1}));
    EXPECT_EQ(c.pivot, &pivot);
    EXPECT_EQ(c.text, &label);
    EXPECT_EQ(c.parts, (std::vector<engine::Object*>{&pivot, &o}));
    EXPECT_EQ(c.weights, (std::vector<float>{0.5f, 1.0f}));
}

TEST_F(CoreTest, FactoryMakesAFreshComponentWithItsStartValues) {
    engine.types().add<Crate>();
    const engine::TypeInfo* t = engine.types().find("Crate");
    ASSERT_NE(t, nullptr);
    engine::Scene s(engine, "S");
    engine::Component& made = s.createObject("O").addComponent(*t);
    // Must hold before the static_cast below, which does no check of its own.
    ASSERT_TRUE(t->isInstance(made));
    EXPECT_EQ(&made.type(), t);
    EXPECT_FLOAT_EQ(static_cast<Crate&>(made).mass, 1.0f);
    EXPECT_EQ(engine.types().find("crate"), nullptr);
}

TEST_F(CoreTest, DerivedTypeKeepsTheBasesFieldsAndOperations) {
    const engine::TypeInfo& t = BigCrate::staticType();
    EXPECT_EQ(t.name, "BigCrate");
    EXPECT_NE(t.findField("hits"), nullptr);
    ASSERT_NE(t.findOp("smash"), nullptr);
    ASSERT_NE(t.findOp("grow"), nullptr);
    EXPECT_EQ(t.findOp("grow")->arg, engine::ArgKind::Float);
    engine::Scene s(engine, "S");
    BigCrate& big = s.createObject("O").addComponent<BigCrate>();
    EXPECT_TRUE(Crate::staticType().isInstance(big));
    // The relation goes one way: a BigCrate counts as a Crate, a plain Crate not as a BigCrate.
    EXPECT_FALSE(BigCrate::staticType().isInstance(s.createObject("P").addComponent<Crate>()));
    // Runs an operation described on Crate by its name on a derived object; smashed going from 0
    // to 1 shows it reached this one.
    EXPECT_TRUE(big.call("smash"));
    EXPECT_EQ(big.smashed, 1);
}

TEST(CoreTypes, OperationsCarryTheirArgumentKind) {
    const engine::TypeInfo& t = Probe::staticType();
    const std::pair<const char*, engine::ArgKind> ops[] = {{"ping", engine::ArgKind::None},
                                                           {"setFlag", engine::ArgKind::Bool},
                                                           {"addInt", engine::ArgKind::Int},
                                                           {"addFloat", engine::ArgKind::Float},
                                                           {"say", engine::ArgKind::String}};
    for (const auto& [name, kind] : ops) {
        const engine::OpInfo* op = t.findOp(name);
        ASSERT_NE(op, nullptr) << name;
        EXPECT_EQ(op->arg, kind) << name;
    }
    EXPECT_EQ(t.findOp("Ping"), nullptr);
}

TEST(CoreTypes, RegistryListsTypesByName) {
    // A registry of its own, so the count below depends only on the types added here.
    engine::TypeRegistry r;
    r.add<Probe>();
    r.add<Crate>();
    // Adding a type again must not list it twice: three adds, two entries.
    r.add<Crate>();
    const std::vector<const engine::TypeInfo*> all = r.all();
    ASSERT_EQ(all.size(), 2u);
    // Probe was added first, so Crate in front shows the order is by name, not by registration.
    EXPECT_EQ(all[0]->name, "Crate");
    EXPECT_EQ(all[1]->name, "Probe");
}
