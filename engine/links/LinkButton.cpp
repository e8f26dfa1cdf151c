/*
 * Gives scene data the names "url" and "Open" for the button's link, and drops the result Links
 * returns.
 */
#include "engine/links/LinkButton.h"

#include "engine/core/World.h"
#include "engine/links/Links.h"

namespace engine {

void LinkButton::Describe(Type<LinkButton>& t) {
    t.field("url", &LinkButton::url);
    t.method("Open", &LinkButton::Open);
}

void LinkButton::Open() {
    world().Service<Links>().Open(url);
}

void RegisterLinksTypes(TypeRegistry& types) {
    types.Add<LinkButton>("LinkButton");
}

}  // namespace engine
