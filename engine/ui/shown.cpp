/*
 * Answers which live button runs an operation and whether a live label shows a text. Button and
 * Label report their changes here: shown files a widget, hidden removes it under the same keys,
 * and bound and retexted adjust the index in between. The lists hold bare pointers, so a widget
 * has to be reported hidden before it is destroyed. Widgets of all scenes are mixed, which is why
 * both lookups test the scene.
 */
#include "engine/ui/shown.h"

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

#include <algorithm>
#include <functional>

namespace engine {

namespace {

// Overwrites the found entry with the last one and shortens the list. This avoids shifting but
// loses the order, so findButton compares tree positions itself. A widget that is not listed is
// ignored.
template <class T>
void drop(std::vector<T*>& list, T& w) {
    auto it = std::find(list.begin(), list.end(), &w);
    if (it == list.end()) return;
    *it = list.back();
    list.pop_back();
}

template <class Index, class T>
void dropFrom(Index& index, std::string_view key, T& w) {
    auto it = index.find(key);
    if (it == index.end()) return;
    drop(it->second, w);
}

// A button with one operation bound twice, say on click and on pointer down, is listed once; the
// repeated drop in hidden then finds nothing.
template <class Index, class T>
void addTo(Index& index, std::string_view key, T& w) {
    auto it = index.find(key);
    if (it == index.end()) it = index.emplace(std::string(key), std::vector<T*>{}).first;
    if (std::find(it->second.begin(), it->second.end(), &w) == it->second.end())
        it->second.push_back(&w);
}

std::size_t textHash(std::string_view text) {
    return std::hash<std::string_view>{}(text);
}

// Entries sort by hash, then by label address, so labels with equal text sit together and each can
// be removed on its own.
template <class Entry>
void addText(std::vector<Entry>& index, std::string_view text, Label& l) {
    const Entry e{textHash(text), &l};
    auto it = std::lower_bound(index.begin(), index.end(), e);
    if (it == index.end() || *it != e) index.insert(it, e);
}

template <class Entry>
void dropText(std::vector<Entry>& index, std::string_view text, Label& l) {
    const Entry e{textHash(text), &l};
    auto it = std::lower_bound(index.begin(), index.end(), e);
    if (it != index.end() && *it == e) index.erase(it);
}

constexpr ButtonEvent kShownEvents[] = {ButtonEvent::Click, ButtonEvent::PointerDown};

} // namespace

ShownWidgets::ShownWidgets() {
    // Room for a busy screen's widgets: a panel shown mid-level adds to these lists in play.
    buttons_.reserve(128);
    labels_.reserve(256);
    byText_.reserve(256);
}

void ShownWidgets::roomFor(const Button& b) {
    for (const ButtonEvent event : kShownEvents)
        for (const Binding& binding : b.bindings(event)) {
            auto it = byOp_.find(binding.op);
            if (it == byOp_.end()) it = byOp_.emplace(binding.op, std::vector<Button*>{}).first;
            it->second.reserve(4);
        }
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
    addText(byText_, l.text(), l);
}

void ShownWidgets::hidden(Label& l) {
    drop(labels_, l);
    dropText(byText_, l.text(), l);
}

// The label already holds its new text, so the old one is passed in to find the entry under its
// former hash.
void ShownWidgets::retexted(Label& l, const std::string& old) {
    dropText(byText_, old, l);
    addText(byText_, l.text(), l);
}

Button* ShownWidgets::findButton(const Scene& scene, std::string_view op,
                                 std::optional<int> arg) const {
    auto it = byOp_.find(op);
    if (it == byOp_.end()) return nullptr;
    Button* first = nullptr;
    for (Button* b : it->second) {
        if (&b->object().scene() != &scene || !b->interactable) continue;
        // Without an argument, being listed under op is enough. With one, a binding must carry
        // that exact int: bindings with 1 and 2 match a request for 2, not 3.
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
    const std::size_t hash = textHash(text);
    auto it = std::lower_bound(byText_.begin(), byText_.end(), TextEntry{hash, nullptr});
    // Different texts can share a hash, so the text itself is compared too.
    for (; it != byText_.end() && it->hash == hash; ++it)
        if (it->label->text() == text && &it->label->object().scene() == &scene) return true;
    return false;
}

} // namespace engine
