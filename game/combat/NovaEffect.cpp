/*
 * Plays a particle burst on the first update that finds the character grounded. Despite its name,
 * canBlast is true once the burst is spent; being airborne or having no character clears it for
 * the next landing.
 */
#include "game/combat/NovaEffect.h"

#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/fx/ParticleEffect.h"
#include "game/combat/TPCharacter.h"

namespace {
const bool kRegistered = engine::Registry::Component<NovaEffect>("NovaEffect")
                             .Field("NovaBlast", &NovaEffect::NovaBlast)
                             .Field("canBlast", &NovaEffect::canBlast);
}  // namespace

void NovaEffect::OnStart() {
    _character = engine::Ref<TPCharacter>(Object().GetComponent<TPCharacter>());
}

void NovaEffect::OnUpdate() {
    const TPCharacter* character = _character.Get();
    if (character && character->m_IsGrounded) {
        if (!canBlast) {
            if (engine::ParticleEffect* blast = NovaBlast.Get()) blast->Play();
            canBlast = true;
        }
    } else {
        canBlast = false;
    }
}
