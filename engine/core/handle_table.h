#pragma once
// Generation-checked slots. A handle names one item for as long as that item is in the table;
// once it is removed the handle reads as missing, even after its slot holds a newer item.

#include <cstdint>
#include <vector>

namespace engine {

/// The name of one T in its HandleTable, as Box2D's b2BodyId names a body: typed, so an object's
/// handle cannot be passed where a component's is wanted. The generation is in the high half,
/// the slot + 1 in the low half; the zero id names nothing.
template <class T>
struct Id {
    std::uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(Id, Id) = default;
    friend auto operator<=>(Id, Id) = default;
};

template <class T>
class HandleTable {
public:
    Id<T> add(T& item) {
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
            items_[index] = &item;
        } else {
            index = static_cast<std::uint32_t>(items_.size());
            items_.push_back(&item);
            generations_.push_back(1);
        }
        ++live_;
        return Id<T>{(static_cast<std::uint64_t>(generations_[index]) << 32) | (index + 1u)};
    }

    /// Frees the slot; the handle and any copy of it read as missing from now on.
    void remove(Id<T> id) {
        if (!get(id)) return;
        const std::uint32_t index = static_cast<std::uint32_t>(id.value & 0xffffffffu) - 1;
        items_[index] = nullptr;
        generations_[index] += 1;
        free_.push_back(index);
        --live_;
    }

    T* get(Id<T> id) const {
        const std::uint64_t handle = id.value;
        const std::uint32_t low = static_cast<std::uint32_t>(handle & 0xffffffffu);
        if (low == 0) return nullptr;
        const std::uint32_t index = low - 1;
        if (index >= items_.size() ||
            generations_[index] != static_cast<std::uint32_t>(handle >> 32))
            return nullptr;
        return items_[index];
    }

    std::size_t size() const { return live_; }

private:
    std::vector<T*> items_;
    std::vector<std::uint32_t> generations_;
    std::vector<std::uint32_t> free_;
    std::size_t live_ = 0;
};

} // namespace engine
