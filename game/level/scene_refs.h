#pragma once
// Small helpers for the scene references the level components hold.

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/type_info.h"

#include <string>
#include <variant>

namespace game {

/// A reference the scene left empty is skipped rather than crashing the level; the scene
/// validator reports the required ones.
inline void setActive(engine::Object* object, bool active) {
    if (object) object->setActive(active);
}

/// A component-reference field whose target type refers back to the owner (the controller and
/// its objective box hold each other). Describing the target's type from inside the owner's
/// description would recurse, so the field carries no target type for the loader to check;
/// the setter takes the component of the right type on the referenced object, else leaves the
/// reference empty.
/// Append with `TypeBuilder::base`, in declaration order.
template <class Target, class Owner>
engine::TypeInfo backReferenceField(std::string name, Target* Owner::*member,
                                    bool required = false) {
    engine::TypeInfo holder;
    engine::FieldInfo f;
    f.name = std::move(name);
    f.kind = engine::FieldKind::ComponentRef;
    f.required = required;
    f.set = [member](engine::Component& c, const engine::FieldValue& v) {
        engine::Component* const* given = std::get_if<engine::Component*>(&v.v);
        Target* target = nullptr;
        if (given && *given) {
            target = dynamic_cast<Target*>(*given);
            // Without a type to look for, the loader hands over the object's first component.
            if (!target) target = (*given)->object().template getComponent<Target>();
        }
        static_cast<Owner&>(c).*member = target;
    };
    holder.fields.push_back(std::move(f));
    return holder;
}

} // namespace game
