/*
 * Supports type descriptors at run time: names for messages, lookup of fields and operations,
 * checking and running of bindings, and a registry by type name. bindingProblem looks for the
 * operation before it compares argument kinds, so its message gives the first obstacle. The
 * registry holds plain pointers, so a registered TypeInfo must outlive its use there.
 */
#include "engine/core/type_info.h"

#include "engine/core/component.h"

#include <algorithm>

namespace engine {

std::string_view argKindName(ArgKind kind) {
    switch (kind) {
    case ArgKind::None:
        return "none";
    case ArgKind::Bool:
        return "bool";
    case ArgKind::Int:
        return "int";
    case ArgKind::Float:
        return "float";
    case ArgKind::String:
        return "string";
    }
    return "?";
}

std::string_view fieldKindName(FieldKind kind) {
    switch (kind) {
    case FieldKind::Bool:
        return "bool";
    case FieldKind::Int:
        return "int";
    case FieldKind::Float:
        return "float";
    case FieldKind::String:
        return "string";
    case FieldKind::Vec3:
        return "vector";
    case FieldKind::Color:
        return "colour";
    case FieldKind::ObjectRef:
        return "object reference";
    case FieldKind::ComponentRef:
        return "component reference";
    case FieldKind::Array:
        return "array";
    case FieldKind::Bindings:
        return "bindings";
    }
    return "?";
}

std::string bindingProblem(const Component& target, std::string_view op, const Value& arg) {
    const OpInfo* info = target.type().findOp(op);
    if (!info) return target.type().name + " has no operation \"" + std::string(op) + "\"";
    // The kinds must match exactly, since the wrappers made by TypeBuilder::op read the argument
    // with std::get, which throws on another type.
    if (info->arg != argKindOf(arg))
        return target.type().name + "." + info->name + " takes " +
               std::string(argKindName(info->arg)) + ", not " +
               std::string(argKindName(argKindOf(arg)));
    return {};
}

void runBindings(Bindings bindings) {
    // Each target is looked up just before its call, so one destroyed by an earlier binding is
    // skipped.
    for (const Binding& b : bindings)
        if (Component* c = b.target.get()) c->call(b.op, b.arg);
}

std::uint32_t nextTypeNumber() {
    // Types describe themselves on the main thread, at their first use.
    static std::uint32_t last = 0;
    // Counts from 1, because KinTable treats 0 as a type without a number.
    return ++last;
}

const FieldInfo* TypeInfo::findField(std::string_view n) const {
    // The first match wins, so a field described before base() is called hides a base field of the
    // same name. The result points into the vector and may dangle once more fields are added.
    for (const FieldInfo& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OpInfo* TypeInfo::findOp(std::string_view n) const {
    for (const OpInfo& o : ops)
        if (o.name == n) return &o;
    return nullptr;
}

void TypeRegistry::add(const TypeInfo& type) {
    // A second type with the same name replaces the first.
    byName_[type.name] = &type;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    // The map is keyed by std::string with the default hash, so the view is copied into a string
    // for the lookup.
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::all() const {
    std::vector<const TypeInfo*> out;
    for (const auto& [name, t] : byName_)
        out.push_back(t);
    // An unordered_map gives no fixed order, so sorting by name makes the list repeatable.
    std::sort(out.begin(), out.end(),
              [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; });
    return out;
}

} // namespace engine
