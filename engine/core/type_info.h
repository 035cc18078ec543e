#pragma once
// Type descriptors: what the engine and the content loader know about a component type.
//
// Each component type describes itself once in a static `describe` function:
//
//   class Timer : public engine::Component {
//       ENGINE_COMPONENT(Timer)
//   public:
//       float timeLeft = 300.0f;
//       engine::Label* text = nullptr;
//       void startTimer(float from);
//       static void describe(engine::TypeBuilder<Timer>& t) {
//           t.field("timeLeft", &Timer::timeLeft).field("text", &Timer::text);
//           t.op("startTimer", &Timer::startTimer);
//       }
//   };
//
// Fields are what scene files may set; operations are what delayed calls, routines by name and
// bindings (a button's press, pointer down and pointer up) may invoke. A reference field may be a
// bare pointer (`Object*`, `Label*`), or a `Ref<...>` (engine/core/ref.h) when it must read as
// missing once what it names is destroyed. A `Bindings` field is a list of calls content wires up.

#include "engine/base/math.h"
#include "engine/core/ref.h"
#include "engine/core/value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <variant>
#include <vector>

namespace engine {

class Component;
class Object;
struct TypeInfo;

/// The kinds of value a field may hold. Arrays hold elements of one kind.
enum class FieldKind {
    Bool,
    Int,
    Float,
    String,
    Vec3,
    Color,
    ObjectRef,
    ComponentRef,
    Array,
    Bindings
};

std::string_view fieldKindName(FieldKind kind);

/// One call that content wires to an event: a named operation of a component, with its argument
/// typed in. A target destroyed since reads as missing and the call is skipped.
struct Binding {
    Ref<Component> target;
    std::string op;
    Value arg;
};
using Bindings = std::vector<Binding>;

/// Runs each binding whose target still exists, in order. Works on a copy: a call may unload the
/// scene that holds the list.
void runBindings(Bindings bindings);
/// Why `op` with `arg` cannot be bound to `target` (no such operation, wrong argument kind);
/// empty when it can.
std::string bindingProblem(const Component& target, std::string_view op, const Value& arg);

/// A field value as the loader hands it over. References are already resolved.
struct FieldValue;
using FieldArray = std::vector<FieldValue>;
struct FieldValue {
    std::variant<bool, int, float, std::string, Vec3, Vec4, Object*, Component*, FieldArray,
                 Bindings>
        v;
};

struct FieldInfo {
    std::string name;
    FieldKind kind = FieldKind::Int;
    FieldKind elementKind = FieldKind::Int; ///< for arrays
    const TypeInfo* refType = nullptr;      ///< for component references (element or scalar)
    bool required = false;                  ///< content must fill it in (checked by the validator)
    /// The smallest number content may give (each part of a Vec3): at least `least`, or more
    /// than it when `leastExcluded`. Physically absurd values (a negative mass) never load.
    std::optional<double> least;
    bool leastExcluded = false;
    /// A component reference that may not name a component of the field's own object.
    bool otherObject = false;
    std::function<void(Component&, const FieldValue&)> set;
};

/// What a type's content check sees of one component as a scene file writes it, before anything
/// is built: the fields given, the objects they name, and the component's own object. A field
/// left out keeps the class's start value, which the check knows for itself.
class ContentView {
public:
    virtual ~ContentView() = default;
    /// The field is written and not empty (not null, "" or []).
    virtual bool given(std::string_view field) const = 0;
    /// A bool field as written, or `otherwise` when left out.
    virtual bool boolField(std::string_view field, bool otherwise) const = 0;
    /// Entries of an array field; 0 when left out.
    virtual int arrayLength(std::string_view field) const = 0;
    /// Children of the object a reference field names; -1 when it names none.
    virtual int childCountOf(std::string_view field) const = 0;
    /// Some descendant of the component's own object has this name.
    virtual bool ownDescendantNamed(std::string_view name) const = 0;
    /// The component's own object has a component of this type (or derived from it).
    virtual bool ownObjectHas(std::string_view typeName) const = 0;
    /// Reports a problem with a field (or with the component, for an empty field name).
    virtual void problem(std::string_view field, const std::string& text) = 0;
};

struct OpInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Component&, const Value&)> call;
};

/// Bit flags of the per-frame hooks a type overrides, so the engine only calls those.
enum HookFlags : std::uint32_t {
    kHookUpdate = 1u << 0,
    kHookLateUpdate = 1u << 1,
    kHookFixedUpdate = 1u << 2,
};

/// Whether the components of each described type are of one type or derived from it, as far as
/// it has been seen. A class's bases never change, so the answer for one component holds for
/// every component of its exact type: learnt once (by a dynamic_cast) and kept.
class KinTable {
public:
    enum class Kinship : std::uint8_t { Unknown, No, Yes };
    Kinship of(const TypeInfo& other) const;
    void learn(const TypeInfo& other, bool kin);

    /// Room for the game's types and the tests' own, in fixed storage: learning an answer in the
    /// middle of play allocates nothing. A type numbered past it is asked every time.
    static constexpr std::uint32_t kKept = 512;

private:
    std::uint64_t known_[kKept / 64] = {};
    std::uint64_t yes_[kKept / 64] = {};
};

struct TypeInfo {
    std::string name;
    std::uint32_t hooks = 0;
    /// A small number of its own, given as the type is described (0: none), so a lookup by type
    /// (Object::getComponent) can tell kin from stranger without a dynamic_cast every time.
    std::uint32_t number = 0;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    /// Makes a fresh component with its start values. Null for abstract types.
    std::function<std::unique_ptr<Component>()> create;
    /// Checks a component is of this type (or derived from it).
    std::function<bool(const Component&)> isInstance;
    /// Content rules beyond single fields (a path with children, say); may be empty.
    std::function<void(ContentView&)> check;

    const FieldInfo* findField(std::string_view n) const;
    const OpInfo* findOp(std::string_view n) const;

    /// Which described types are of this type (or derived from it), learnt as they are met.
    mutable KinTable kin;
    /// The class it describes, to tell its own components from those of a class derived from it
    /// without describing itself.
    const std::type_info* cppType = nullptr;
};

/// The next type's number (1, 2, ...): describeType gives one to each type it describes.
std::uint32_t nextTypeNumber();

inline KinTable::Kinship KinTable::of(const TypeInfo& other) const {
    const std::uint32_t n = other.number;
    if (n == 0 || n >= kKept) return Kinship::Unknown;
    const std::uint64_t bit = std::uint64_t{1} << (n % 64);
    if (!(known_[n / 64] & bit)) return Kinship::Unknown;
    return (yes_[n / 64] & bit) ? Kinship::Yes : Kinship::No;
}

inline void KinTable::learn(const TypeInfo& other, bool kin) {
    const std::uint32_t n = other.number;
    if (n == 0 || n >= kKept) return;
    const std::uint64_t bit = std::uint64_t{1} << (n % 64);
    known_[n / 64] |= bit;
    if (kin) yes_[n / 64] |= bit;
}

/// Every component type the content may name, by type name.
class TypeRegistry {
public:
    void add(const TypeInfo& type);
    template <class T>
    void add() {
        add(T::staticType());
    }
    const TypeInfo* find(std::string_view name) const;
    std::vector<const TypeInfo*> all() const;

private:
    std::unordered_map<std::string, const TypeInfo*> byName_;
};

namespace detail {
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {
    using Element = T;
};

template <class M>
constexpr FieldKind scalarKind();

template <class M>
const TypeInfo* refTypeOf() {
    if constexpr (std::is_pointer_v<M>) {
        using P = std::remove_cv_t<std::remove_pointer_t<M>>;
        if constexpr (std::is_base_of_v<Component, P>) return &P::staticType();
    } else if constexpr (IsRef<M>::value) {
        using P = typename IsRef<M>::Target;
        if constexpr (std::is_base_of_v<Component, P> && !std::is_same_v<P, Component>)
            return &P::staticType();
    }
    return nullptr;
}

template <class M>
M fromFieldValue(const FieldValue& fv);
} // namespace detail

/// Colour in linear RGBA, 0 to 1 each. A distinct type so scene files can write "#rrggbb".
struct Color {
    Vec4 rgba{1.0f, 1.0f, 1.0f, 1.0f};
};

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    /// A field set from content. Supported member types: bool, int, float, std::string, Vec3,
    /// Color, Object*, any Component-derived pointer, Ref<Object>, Ref<any Component type>,
    /// std::vector of those, and Bindings.
    template <class M>
    TypeBuilder& field(std::string name, M T::*member, bool required = false) {
        FieldInfo f;
        f.name = std::move(name);
        f.required = required;
        if constexpr (std::is_same_v<M, Bindings>) {
            f.kind = FieldKind::Bindings;
            f.set = [member](Component& c, const FieldValue& v) {
                static_cast<T&>(c).*member = std::get<Bindings>(v.v);
            };
        } else if constexpr (detail::IsVector<M>::value) {
            using E = typename detail::IsVector<M>::Element;
            f.kind = FieldKind::Array;
            f.elementKind = detail::scalarKind<E>();
            f.refType = detail::refTypeOf<E>();
            f.set = [member](Component& c, const FieldValue& v) {
                M out;
                for (const FieldValue& e : std::get<FieldArray>(v.v))
                    out.push_back(detail::fromFieldValue<E>(e));
                static_cast<T&>(c).*member = std::move(out);
            };
        } else {
            f.kind = detail::scalarKind<M>();
            f.refType = detail::refTypeOf<M>();
            f.set = [member](Component& c, const FieldValue& v) {
                static_cast<T&>(c).*member = detail::fromFieldValue<M>(v);
            };
        }
        info_.fields.push_back(std::move(f));
        return *this;
    }

    /// A field that content must fill in.
    template <class M>
    TypeBuilder& required(std::string name, M T::*member) {
        return field(std::move(name), member, true);
    }

    /// The field described last takes numbers of at least `v` / more than `v` only.
    TypeBuilder& atLeast(double v) {
        info_.fields.back().least = v;
        info_.fields.back().leastExcluded = false;
        return *this;
    }
    TypeBuilder& moreThan(double v) {
        info_.fields.back().least = v;
        info_.fields.back().leastExcluded = true;
        return *this;
    }
    /// The reference field described last must name a component of another object.
    TypeBuilder& onOtherObject() {
        info_.fields.back().otherObject = true;
        return *this;
    }

    /// A named operation: a member taking nothing, or one bool, int, float or string.
    TypeBuilder& op(std::string name, void (T::*fn)()) {
        return addOp(std::move(name), ArgKind::None,
                     [fn](Component& c, const Value&) { (static_cast<T&>(c).*fn)(); });
    }
    TypeBuilder& op(std::string name, void (T::*fn)(bool)) {
        return addOp(std::move(name), ArgKind::Bool, [fn](Component& c, const Value& v) {
            (static_cast<T&>(c).*fn)(std::get<bool>(v));
        });
    }
    TypeBuilder& op(std::string name, void (T::*fn)(int)) {
        return addOp(std::move(name), ArgKind::Int, [fn](Component& c, const Value& v) {
            (static_cast<T&>(c).*fn)(std::get<int>(v));
        });
    }
    TypeBuilder& op(std::string name, void (T::*fn)(float)) {
        return addOp(std::move(name), ArgKind::Float, [fn](Component& c, const Value& v) {
            (static_cast<T&>(c).*fn)(std::get<float>(v));
        });
    }
    TypeBuilder& op(std::string name, void (T::*fn)(const std::string&)) {
        return addOp(std::move(name), ArgKind::String, [fn](Component& c, const Value& v) {
            (static_cast<T&>(c).*fn)(std::get<std::string>(v));
        });
    }
    TypeBuilder& op(std::string name, void (T::*fn)(std::string)) {
        return addOp(std::move(name), ArgKind::String, [fn](Component& c, const Value& v) {
            (static_cast<T&>(c).*fn)(std::get<std::string>(v));
        });
    }

    /// A content rule the scene loader and the validator apply to every component of the type.
    TypeBuilder& check(std::function<void(ContentView&)> rule) {
        info_.check = std::move(rule);
        return *this;
    }

    /// Inherits the fields and operations of a described base type.
    TypeBuilder& base(const TypeInfo& b) {
        info_.fields.insert(info_.fields.end(), b.fields.begin(), b.fields.end());
        info_.ops.insert(info_.ops.end(), b.ops.begin(), b.ops.end());
        info_.hooks |= b.hooks;
        return *this;
    }

private:
    TypeBuilder& addOp(std::string name, ArgKind kind,
                       std::function<void(Component&, const Value&)> call) {
        info_.ops.push_back(OpInfo{std::move(name), kind, std::move(call)});
        return *this;
    }
    TypeInfo& info_;
};

namespace detail {
template <class M>
constexpr FieldKind scalarKind() {
    if constexpr (std::is_same_v<M, bool>)
        return FieldKind::Bool;
    else if constexpr (std::is_same_v<M, int>)
        return FieldKind::Int;
    else if constexpr (std::is_same_v<M, float>)
        return FieldKind::Float;
    else if constexpr (std::is_same_v<M, std::string>)
        return FieldKind::String;
    else if constexpr (std::is_same_v<M, Vec3>)
        return FieldKind::Vec3;
    else if constexpr (std::is_same_v<M, Color>)
        return FieldKind::Color;
    else if constexpr (std::is_same_v<M, Object*> || std::is_same_v<M, Ref<Object>>)
        return FieldKind::ObjectRef;
    else if constexpr (IsRef<M>::value)
        return FieldKind::ComponentRef;
    else {
        static_assert(std::is_pointer_v<M> &&
                          std::is_base_of_v<Component, std::remove_pointer_t<M>>,
                      "unsupported field type");
        return FieldKind::ComponentRef;
    }
}

template <class M>
M fromFieldValue(const FieldValue& fv) {
    if constexpr (std::is_same_v<M, bool> || std::is_same_v<M, std::string> ||
                  std::is_same_v<M, Vec3> || std::is_same_v<M, Object*>) {
        return std::get<M>(fv.v);
    } else if constexpr (std::is_same_v<M, int>) {
        return std::get<int>(fv.v);
    } else if constexpr (std::is_same_v<M, float>) {
        if (const int* i = std::get_if<int>(&fv.v)) return static_cast<float>(*i);
        return std::get<float>(fv.v);
    } else if constexpr (std::is_same_v<M, Color>) {
        return Color{std::get<Vec4>(fv.v)};
    } else if constexpr (std::is_same_v<M, Ref<Object>>) {
        return M(std::get<Object*>(fv.v));
    } else if constexpr (IsRef<M>::value) {
        // The loader has checked the referenced component's type against refType.
        return M(static_cast<typename IsRef<M>::Target*>(std::get<Component*>(fv.v)));
    } else {
        // The loader has checked the referenced component's type against refType.
        return static_cast<M>(std::get<Component*>(fv.v));
    }
}
} // namespace detail

} // namespace engine
