/*
 * Scores a finished level from its remaining time, keeps the best result per level and colours the
 * star pictures; stored and earned counts are both clamped to 0..3 before they are compared.
 */
#include "game/state/level_stars.h"

#include "engine/prefs/prefs.h"
#include "engine/ui/widgets.h"

#include <algorithm>

namespace game::stars {

std::string key(int level) {
    return "levelStars" + std::to_string(level);
}

int forTimeLeft(float timeLeft, float limit) {
    // The negated test also catches a NaN limit; otherwise 30 of 100 seconds left is a share of
    // 0.3, two stars.
    if (!(limit > 0.0f)) return 1;
    const float share = timeLeft / limit;
    if (share >= kThreeStarsLeft) return 3;
    if (share >= kTwoStarsLeft) return 2;
    return 1;
}

int stored(const engine::Prefs& prefs, int level) {
    return std::clamp(prefs.getInt(key(level), 0), 0, kMost);
}

bool keepBest(engine::Prefs& prefs, int level, int earned) {
    earned = std::clamp(earned, 0, kMost);
    if (earned <= stored(prefs, level)) return false;
    prefs.setInt(key(level), earned);
    prefs.save();
    return true;
}

void paint(const std::vector<engine::Image*>& pictures, int earned, const engine::Vec4& lit,
           const engine::Vec4& dim) {
    for (std::size_t i = 0; i < pictures.size(); ++i)
        if (pictures[i]) pictures[i]->color.rgba = static_cast<int>(i) < earned ? lit : dim;
}

} // namespace game::stars
