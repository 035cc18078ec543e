#include "engine/ui/shown.h"

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

#include <algorithm>

namespace engine {

namespace {

template <class T>
void drop(std::vector<T*>& list, T& w) {
    auto it = std::find(list.begin(), list.end(), &w);
    if (it == list.end()) return;
    *it = list.back();
    list.pop_back();
}

template <class T>
void dropFrom(std::map<std::string, std::vector<T*>, std::less<>>& index, std::string_view key,
              T& w) {
    auto it = index.find(key);
    if (it == index.end()) return;
    drop(it->second, w);
    if (it->second.empty()) index.erase(it);
}

template <class T>
void addTo(std::map<std::string, std::vector<T*>, std::less<>>& index, std::string_view key, T& w) {
    auto it = index.find(key);
    if (it == index.end()) it = index.emplace(std::string(key), std::vector<T*>{}).first;
    if (std::find(it->second.begin(), it->second.end(), &w) == it->second.end())
        it->second.push_back(&w);
}

constexpr ButtonEvent kShownEvents[] = {ButtonEvent::Click, ButtonEvent::PointerDown};

} // namespace

ShownWidgets* ShownWidgets::of(Engine& engine) {
    return engine.service<ShownWidgets>();
}

void ShownWidgets::shown(Button& b) {
    buttons_.push_back(&b);
    for (const ButtonEvent event : kShownEvents)
        for (const Binding& binding : b.bindings(event))
            addTo(byOp_, binding.op, b);
}

void ShownWidgets::hidden(Button& b) {
    drop(buttons_, b);
    for (const ButtonEvent event : kShownEvents)
        for (const Binding& binding : b.bindings(event))
            dropFrom(byOp_, binding.op, b);
}

void ShownWidgets::bound(Button& b, const std::string& op) {
    addTo(byOp_, op, b);
}

void ShownWidgets::shown(Label& l) {
    labels_.push_back(&l);
    addTo(byText_, l.text(), l);
}

void ShownWidgets::hidden(Label& l) {
    drop(labels_, l);
    dropFrom(byText_, l.text(), l);
}

void ShownWidgets::retexted(Label& l, const std::string& old) {
    dropFrom(byText_, old, l);
    addTo(byText_, l.text(), l);
}

Button* ShownWidgets::findButton(const Scene& scene, std::string_view op,
                                 std::optional<int> arg) const {
    auto it = byOp_.find(op);
    if (it == byOp_.end()) return nullptr;
    Button* first = nullptr;
    for (Button* b : it->second) {
        if (&b->object().scene() != &scene || !b->interactable) continue;
        bool runs = !arg;
        for (const ButtonEvent event : kShownEvents)
            for (const Binding& binding : b->bindings(event))
                if (!runs && binding.op == op) {
                    const int* given = std::get_if<int>(&binding.arg);
                    runs = given && *given == *arg;
                }
        if (runs && (!first || scene.precedes(b->object(), first->object()))) first = b;
    }
    return first;
}

bool ShownWidgets::showsText(const Scene& scene, std::string_view text) const {
    auto it = byText_.find(text);
    if (it == byText_.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [&](const Label* l) { return &l->object().scene() == &scene; });
}

} // namespace engine
