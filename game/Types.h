// Registers every behaviour of the game with a world's type registry, so scene files can
// name them. Each subsystem folder registers its own types in its Types.cpp.
#pragma once

namespace engine {
class TypeRegistry;
}

namespace game {

void RegisterTypes(engine::TypeRegistry& types);

void RegisterLevelTypes(engine::TypeRegistry& types);
void RegisterPlayerHealthTypes(engine::TypeRegistry& types);  // player/
void RegisterInteractionTypes(engine::TypeRegistry& types);   // player/
void RegisterEnvironmentTypes(engine::TypeRegistry& types);   // environment/
void RegisterZombieTypes(engine::TypeRegistry& types);        // zombies/
void RegisterAdsTypes(engine::TypeRegistry& types);           // ads/
void RegisterMenuTypes(engine::TypeRegistry& types);          // menu/
void RegisterPromotionTypes(engine::TypeRegistry& types);     // promotion/

}  // namespace game
