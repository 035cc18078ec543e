#pragma once
// The stars a player earns for a level: one to three by the share of the level's time limit still
// left when it is completed, the best kept in stored preferences under keys of our own
// ("levelStars1" ... "levelStars7"), shown on the complete panel and on the level tiles.

#include "engine/base/math.h"

#include <string>
#include <vector>

namespace engine {
class Image;
class Prefs;
} // namespace engine

namespace game::stars {

inline constexpr int kMost = 3;
/// Shares of the limit left that earn three and two stars; anything less earns one.
inline constexpr float kThreeStarsLeft = 0.5f;
inline constexpr float kTwoStarsLeft = 0.25f;

std::string key(int level);
/// Stars for a completion with `timeLeft` of `limit` seconds left (1 to 3).
int forTimeLeft(float timeLeft, float limit);
/// The best stored for `level` (0 when it was never completed).
int stored(const engine::Prefs& prefs, int level);
/// Keeps `earned` as the level's best when it beats the stored one, and saves at once; returns
/// whether it did. A replay never lowers it.
bool keepBest(engine::Prefs& prefs, int level, int earned);
/// How an earned star and one not earned look on a dark panel.
inline constexpr engine::Vec4 kLit{1.0f, 0.8f, 0.15f, 1.0f};
inline constexpr engine::Vec4 kDim{0.08f, 0.08f, 0.1f, 0.45f};
/// Shows `earned` of the star pictures in `lit` and the rest in `dim`.
void paint(const std::vector<engine::Image*>& pictures, int earned, const engine::Vec4& lit = kLit,
           const engine::Vec4& dim = kDim);

} // namespace game::stars
