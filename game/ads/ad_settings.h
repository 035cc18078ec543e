#pragma once
// What the ad start-up takes from the app's settings rather than from code: the application key
// of the ad SDKs, how long the loading screen waits for them, and how failed interstitial loads
// are retried.

#include <string>

namespace game {

struct AdSettings {
    /// The key both ad SDKs start with. Overridden by the app's settings; never written to any
    /// log or trace.
    static constexpr const char* kDefaultAppKey = "a57c04e62";
    std::string appKey = kDefaultAppKey;
    /// Game seconds the loading screen waits for the ad SDK before it moves on without ads.
    float loadingTimeoutSeconds = 10.0f;
    /// A failed interstitial load is tried again after this delay, doubled at each failure up to
    /// the limit, and back to the first delay once a load succeeds.
    float firstRetrySeconds = 1.0f;
    float maxRetrySeconds = 60.0f;
};

} // namespace game
