#include "game/state/game_constants.h"

#include <cctype>

namespace game {

namespace {
// A query value as a browser would send it: a space becomes "+", anything but letters, digits
// and "-._~" becomes %XX, so a developer name can never break or extend the address.
std::string queryValue(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}
} // namespace

std::string makeRateUsLink(const StoreSettings& settings, std::string_view packageName) {
    // A package identifier may come from content: escaped, it can only ever be the id.
    return settings.webHost + "/store/apps/details?id=" + queryValue(packageName);
}

std::string makeMoreAppsLink(const StoreSettings& settings) {
    return settings.webHost + "/store/apps/developer?id=" + queryValue(settings.developerName);
}

int GameConstants::targetForLevel(int level) {
    if (level < 1 || level > kLevelTableSize) return 0;
    return riderCount[static_cast<std::size_t>(level - 1)];
}

void GameConstants::applyStoreSettings(const StoreSettings& settings) {
    store = settings;
    moreAppsLink = makeMoreAppsLink(settings);
    rateUsLink = makeRateUsLink(settings, packageName);
}

void GameConstants::resetForNewProcess(const StoreSettings& settings) {
    state_ = GameState{};
    applyStoreSettings(settings);
}

} // namespace game
