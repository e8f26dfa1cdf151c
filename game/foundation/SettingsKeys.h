// The keys of the settings store, each with its type and the default a reader gets before
// anything is written. Behaviours name a key through these constants, never by its string,
// so a key is spelled once and an integer key cannot be read as a float by mistake.
#pragma once

#include <string_view>

#include "engine/core/Settings.h"

namespace game {

struct IntKey {
    std::string_view name;
    int defaultValue;
};

struct FloatKey {
    std::string_view name;
    float defaultValue;
};

namespace keys {

// Consent choice: 0 not asked yet, -1 non-personalised ads, 1 personalised ads.
inline constexpr IntKey GDPR{"GDPR", 0};
// 1 once the player said they are in Europe; only logged.
inline constexpr IntKey EuropeUser{"EuropeUser", 0};
// 1 walks where the player looks, 2 walks by joystick.
inline constexpr IntKey MoveMode{"MoveMode", 1};
// The menu's day-phase choice; only the menu reads it back.
inline constexpr IntKey DayPhase{"DayPhase", 0};
// The menu's walking speed; written as a whole number, kept as a float.
inline constexpr FloatKey Speed{"Speed", 2.f};
// Tuning values nothing in the game writes: the scales of the gun's bars and the health cap.
inline constexpr IntKey maxBullets{"maxBullets", 100};
inline constexpr IntKey maxMagazines{"maxMagazines", 4};
inline constexpr IntKey maxHealth{"maxHealth", 100};

}  // namespace keys

inline int Read(engine::Settings& settings, IntKey key) {
    return settings.GetInt(key.name, key.defaultValue);
}
inline float Read(engine::Settings& settings, FloatKey key) {
    return settings.GetFloat(key.name, key.defaultValue);
}
inline void Write(engine::Settings& settings, IntKey key, int value) {
    settings.SetInt(key.name, value);
}
inline void Write(engine::Settings& settings, FloatKey key, float value) {
    settings.SetFloat(key.name, value);
}

}  // namespace game
