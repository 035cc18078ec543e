/*
 * Lets scene text create and fill components whose every effect a test can read back. Each type
 * lists its fields and operations by name in a static describe, and registerTestTypes hands the
 * types to a registry, after which a loader can find them by those names. Values from a file land
 * in public members, while bindings call the Sink operations, which leave their result in other
 * public members. KindProbe and Needy point at sinks and objects, so they also exercise the
 * resolving of references.
 */
#pragma once
// Small component types for the loader tests: one field of every kind, a target of button
// bindings (with a derived type), and a type with required references.

#include "engine/core/component.h"
#include "engine/core/object.h"

#include <string>
#include <vector>

namespace content_test {

// Only hits is declared as a field. The other members change through the operations, so a value in
// them shows that a binding ran with its argument.
class Sink : public engine::Component {
    ENGINE_COMPONENT(Sink)
public:
    int hits = 0;
    bool open = false;
    int total = 0;
    // Starts at 1 because scale multiplies; from 0 each product would stay 0.
    float factor = 1.0f;
    std::string said;

    void hit() { ++hits; }
    void setOpen(bool v) { open = v; }
    // Adds up instead of overwriting, so two calls stay visible: 1 and then 10 leave 11.
    void add(int n) { total += n; }
    void scale(float f) { factor *= f; }
    void say(const std::string& s) { said = s; }

    static void describe(engine::TypeBuilder<Sink>& t) {
        t.field("hits", &Sink::hits);
        // The five operations cover no argument, bool, int, float and string, so each kind of
        // binding argument has one to be checked against.
        t.op("hit", &Sink::hit)
            .op("setOpen", &Sink::setOpen)
            .op("add", &Sink::add)
            .op("scale", &Sink::scale)
            .op("say", &Sink::say);
    }
};

/// A Sink by inheritance: references to a Sink accept it.
class LoudSink : public Sink {
    // Gives the class a type of its own. It declares no members, so hits and the operations are
    // reached through the base named in describe.
    ENGINE_COMPONENT(LoudSink)
public:
    static void describe(engine::TypeBuilder<LoudSink>& t) { t.base(Sink::staticType()); }
};

class KindProbe : public engine::Component {
    ENGINE_COMPONENT(KindProbe)
public:
    bool flag = false;
    int count = 0;
    float speed = 0.0f;
    float ratio = 0.0f;
    std::string label;
    engine::Vec3 offset{0.0f};
    engine::Color tint;
    engine::Color shade;
    engine::Object* target = nullptr;
    Sink* sink = nullptr;
    // The same type as sink, so that a file can give one of the two without naming the component
    // type in the path.
    Sink* anySink = nullptr;
    std::vector<int> counts;
    std::vector<float> weights;
    std::vector<std::string> words;
    std::vector<engine::Vec3> points;
    std::vector<engine::Color> tints;
    std::vector<engine::Object*> targets;
    std::vector<Sink*> sinks;
    // A vector of bool hands out proxies and not bool references, so code that works for the other
    // lists may not fit this one.
    std::vector<bool> flags;
    // Unlike the raw pointers above, these read as null once their target is destroyed.
    engine::Ref<engine::Object> held;
    engine::Ref<Sink> heldSink;
    std::vector<engine::Ref<engine::Object>> heldList;
    engine::Bindings onHit;

    static void describe(engine::TypeBuilder<KindProbe>& t) {
        t.field("flag", &KindProbe::flag)
            .field("count", &KindProbe::count)
            .field("speed", &KindProbe::speed)
            .field("ratio", &KindProbe::ratio)
            .field("label", &KindProbe::label)
            .field("offset", &KindProbe::offset)
            .field("tint", &KindProbe::tint)
            .field("shade", &KindProbe::shade)
            .field("target", &KindProbe::target)
            .field("sink", &KindProbe::sink)
            .field("anySink", &KindProbe::anySink)
            .field("counts", &KindProbe::counts)
            .field("weights", &KindProbe::weights)
            .field("words", &KindProbe::words)
            .field("points", &KindProbe::points)
            .field("tints", &KindProbe::tints)
            .field("targets", &KindProbe::targets)
            .field("sinks", &KindProbe::sinks)
            .field("flags", &KindProbe::flags)
            .field("held", &KindProbe::held)
            .field("heldSink", &KindProbe::heldSink)
            .field("heldList", &KindProbe::heldList)
            .field("onHit", &KindProbe::onHit);
    }
};

// Each required field has its own form of empty: a null pointer, a list without elements, a string
// without characters. Leaving a field out keeps that default, so it counts as empty too.
class Needy : public engine::Component {
    ENGINE_COMPONENT(Needy)
public:
    engine::Object* partner = nullptr;
    std::vector<Sink*> sinks;
    std::string title;
    static void describe(engine::TypeBuilder<Needy>& t) {
        t.required("partner", &Needy::partner)
            .required("sinks", &Needy::sinks)
            .required("title", &Needy::title);
    }
};

// A type left out here is an unknown component type to the loader.
inline void registerTestTypes(engine::TypeRegistry& types) {
    types.add<Sink>();
    types.add<LoudSink>();
    types.add<KindProbe>();
    types.add<Needy>();
}

} // namespace content_test
