#include "engine/input/input.h"

#include <algorithm>

namespace engine {

bool Input::NameSet::contains(std::string_view name) const {
    return std::find(begin(), end(), name) != end();
}

void Input::NameSet::insert(std::string_view name) {
    if (contains(name)) return;
    if (size_ == names_.size())
        names_.emplace_back(name);
    else
        names_[size_].assign(name);
    ++size_;
}

void Input::NameSet::erase(std::string_view name) {
    const auto it = std::find(begin(), end(), name);
    if (it == end()) return;
    // The last name takes its place; the erased string's storage moves to the spare end.
    const auto at = static_cast<std::size_t>(it - names_.begin());
    std::swap(names_[at], names_[size_ - 1]);
    --size_;
}

void Input::setKey(std::string_view key, bool down) {
    if (beforeFeed_) beforeFeed_();
    const bool wasHeld = held_.contains(key);
    if (down && !wasHeld) {
        held_.insert(key);
        down_.insert(key);
    } else if (!down && wasHeld) {
        held_.erase(key);
        up_.insert(key);
    }
}

void Input::setAxis(std::string_view name, float value) {
    if (beforeFeed_) beforeFeed_();
    if (NamedAxis* a = findAxis(name))
        a->value = value;
    else
        axes_.push_back(NamedAxis{std::string(name), value});
}

void Input::addFrameAxis(std::string_view name, float delta) {
    setAxis(name, getAxis(name) + delta);
    frameAxes_.insert(name);
}

void Input::endFrame() {
    down_.clear();
    up_.clear();
    for (const std::string& name : frameAxes_)
        if (NamedAxis* a = findAxis(name)) a->value = 0.0f;
    frameAxes_.clear();
}

bool Input::getKey(std::string_view key) const {
    return held_.contains(key);
}
bool Input::getKeyDown(std::string_view key) const {
    return down_.contains(key);
}
bool Input::getKeyUp(std::string_view key) const {
    return up_.contains(key);
}

float Input::getAxis(std::string_view name) const {
    const NamedAxis* a = findAxis(name);
    return a ? a->value : 0.0f;
}

Input::NamedAxis* Input::findAxis(std::string_view name) {
    for (NamedAxis& a : axes_)
        if (a.name.size() == name.size() && a.name == name) return &a;
    return nullptr;
}

const Input::NamedAxis* Input::findAxis(std::string_view name) const {
    for (const NamedAxis& a : axes_)
        if (a.name.size() == name.size() && a.name == name) return &a;
    return nullptr;
}

int Input::addDeviceListener(DeviceListener listener) {
    listeners_.emplace_back(nextListener_, std::make_unique<DeviceListener>(std::move(listener)));
    return nextListener_++;
}

void Input::removeDeviceListener(int id) {
    if (id == 0) return;
    if (delivering_ > 0) {
        // Blanked, not erased, while a delivery walks the list; gone once the last one ends.
        for (auto& l : listeners_)
            if (l.first == id) l.first = 0;
        return;
    }
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void Input::deliver(const DeviceEvent& event) {
    // Walked in place, by index, up to the listeners there when the event came (a copy of the
    // list would be an allocation for every key and touch); one added meanwhile waits for the
    // next event.
    ++delivering_;
    const std::size_t n = listeners_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (listeners_[i].first == 0 || !*listeners_[i].second) continue;
        // Through its own pointer: a listener adding another may move the list meanwhile.
        DeviceListener& listener = *listeners_[i].second;
        listener(event);
    }
    if (--delivering_ == 0) std::erase_if(listeners_, [](const auto& l) { return l.first == 0; });
}

} // namespace engine
