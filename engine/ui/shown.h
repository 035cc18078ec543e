#pragma once
// The buttons and labels on show, kept up to date as they come and go.
//
// A button or label is on show while it is live: enabled, on an active object of a loaded scene.
// Each one tells this index as it goes live, stops being live, gains a binding or changes its
// text, so whatever reads the screen every frame (the bot, a hit test) asks for an operation or a
// text and looks at the few widgets that match, instead of walking the scene.

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class Button;
class Engine;
class Label;
class Scene;

class ShownWidgets {
public:
    ShownWidgets();

    /// Live buttons and labels of every scene, in no set order.
    const std::vector<Button*>& buttons() const { return buttons_; }
    const std::vector<Label*>& labels() const { return labels_; }

    /// The first button of `scene` in tree order that is on show, can be pressed, and runs `op`
    /// on a tap or as a finger lands on it (with the int argument `arg` when one is given), or
    /// null.
    Button* findButton(const Scene& scene, std::string_view op,
                       std::optional<int> arg = std::nullopt) const;
    /// True when a label of `scene` on show reads exactly `text`.
    bool showsText(const Scene& scene, std::string_view text) const;

private:
    friend class Button;
    friend class Label;
    /// A button of a scene being loaded: its operations get their entries now, so showing it in
    /// play (a panel opened mid-level) finds them there.
    void roomFor(const Button& b);
    void shown(Button& b);
    void hidden(Button& b);
    /// A live button gained a binding to `op`.
    void bound(Button& b, const std::string& op);
    void shown(Label& l);
    void hidden(Label& l);
    void retexted(Label& l, const std::string& old);

    std::vector<Button*> buttons_;
    std::vector<Label*> labels_;
    /// Live buttons by the operations they run on a tap or a finger landing. An operation's entry
    /// stays when its last button goes (buttons come and go with their panels).
    /// Hashed, and asked by a name's view: the bot asks for a few operations every frame.
    struct OpHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view op) const noexcept {
            return std::hash<std::string_view>{}(op);
        }
    };
    using OpIndex = std::unordered_map<std::string, std::vector<Button*>, OpHash, std::equal_to<>>;
    OpIndex byOp_;
    /// Live labels by a hash of their text, sorted: a countdown changing its text every second
    /// moves an entry within this list instead of making and dropping a node of a map each time.
    struct TextEntry {
        std::size_t hash;
        Label* label;
        auto operator<=>(const TextEntry&) const = default;
    };
    std::vector<TextEntry> byText_;
};

} // namespace engine
