/*
 * A plain method starts the timed sequence, so the scene can bind a call that returns at once
 * while the wait runs on.
 */
#include "game/level/BaseEntranceStones.h"

#include "engine/core/GameObject.h"

namespace game {

void BaseEntranceStones::Describe(engine::Type<BaseEntranceStones>& t) {
    t.field("stones", &BaseEntranceStones::stones);
    t.method("removeBigHurtTagFromStones", &BaseEntranceStones::removeBigHurtTagFromStones);
    t.sequence("removeBigHurtTag", &BaseEntranceStones::removeBigHurtTag);
}

void BaseEntranceStones::removeBigHurtTagFromStones() {
    StartSequence("removeBigHurtTag");
}

engine::Sequence BaseEntranceStones::removeBigHurtTag() {
    co_await engine::Seconds(kUntagSeconds);
    // Overwrites whatever tag a stone has without looking at it; an empty list does nothing.
    for (const engine::ObjectRef& stone : stones) stone->SetTag("Untagged");
}

}  // namespace game
