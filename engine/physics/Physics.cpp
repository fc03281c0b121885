/*
 * Passes static physics queries on to the active scene's world, and keeps the table of which
 * layers collide. Without an engine or a world, a query gives an empty result. The table is 32
 * masks held as context state, and each access goes through Matrix(), which first refills it when
 * the layer file's version has moved. Edits write both halves of a pair and raise a version
 * number, so a reader can spot a change by comparing one integer.
 */
#include "engine/physics/Physics.h"

#include <string>

#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {
struct LayerMatrix {
    // Bit b of masks[a] set means layers a and b collide; bit a of masks[b] must say the same.
    std::array<LayerMask, 32> masks;
    std::uint64_t version = 1;
    std::uint64_t layersVersion = 0;  // of the layer file the matrix started from
    LayerMatrix() { masks.fill(kAllLayers); }

    // Every pair meets but those the content keeps apart.
    void FromContent() {
        masks.fill(kAllLayers);
        for (const auto& [a, b] : Layers::IgnoredCollisions()) {
            masks[a] &= ~LayerMask::Of(b);
            masks[b] &= ~LayerMask::Of(a);
        }
        // Raised, not reset, so a holder of an older number sees that the masks were refilled.
        ++version;
    }
};
// A refill starts from all layers, so it drops whatever SetLayerCollision changed before the layer
// version moved.
LayerMatrix& Matrix() {
    LayerMatrix& matrix = ContextState<LayerMatrix>();
    // Another content directory (or a reread layer file) brings its own pairs.
    if (const std::uint64_t layers = Layers::Version(); layers != matrix.layersVersion) {
        matrix.layersVersion = layers;
        matrix.FromContent();
    }
    return matrix;
}
bool ValidLayer(int layer) {
    return layer >= 0 && layer < 32;
}
}  // namespace

PhysicsWorld* Physics::ActiveWorld() {
    if (!Engine::Exists()) return nullptr;
    return PhysicsWorld::Of(Engine::Get().ActiveScene());
}

std::optional<RaycastHit> Physics::Raycast(const Vec3& origin, const Vec3& direction,
                                           float maxDistance, LayerMask mask,
                                           QueryTriggers triggers) {
    PhysicsWorld* world = ActiveWorld();
    return world ? world->Raycast(origin, direction, maxDistance, mask, triggers) : std::nullopt;
}

std::vector<RaycastHit> Physics::RaycastAll(const Vec3& origin, const Vec3& direction,
                                            float maxDistance, LayerMask mask,
                                            QueryTriggers triggers) {
    PhysicsWorld* world = ActiveWorld();
    return world ? world->RaycastAll(origin, direction, maxDistance, mask, triggers)
                 : std::vector<RaycastHit>{};
}

std::optional<RaycastHit> Physics::SphereCast(const Vec3& origin, float radius,
                                              const Vec3& direction, float maxDistance,
                                              LayerMask mask, QueryTriggers triggers) {
    PhysicsWorld* world = ActiveWorld();
    return world ? world->SphereCast(origin, radius, direction, maxDistance, mask, triggers)
                 : std::nullopt;
}

std::vector<Ref<Collider>> Physics::OverlapSphere(const Vec3& center, float radius, LayerMask mask,
                                                  QueryTriggers triggers) {
    PhysicsWorld* world = ActiveWorld();
    return world ? world->OverlapSphere(center, radius, mask, triggers)
                 : std::vector<Ref<Collider>>{};
}

std::size_t Physics::OverlapSphere(const Vec3& center, float radius,
                                   std::vector<Ref<Collider>>& out, LayerMask mask,
                                   QueryTriggers triggers) {
    // Cleared before the world is looked up, so old results do not survive when there is no world.
    out.clear();
    PhysicsWorld* world = ActiveWorld();
    return world ? world->OverlapSphere(center, radius, out, mask, triggers) : 0;
}

void Physics::SetLayerCollision(int a, int b, bool collide) {
    // Both numbers are checked before any write: they index the 32 masks, and one bad layer must
    // leave the matrix as it was.
    if (!ValidLayer(a) || !ValidLayer(b)) {
        Log::Error("layer collision " + std::to_string(a) + ", " + std::to_string(b) +
                   ": layers are 0..31");
        return;
    }
    LayerMatrix& m = Matrix();
    if (collide) {
        // For layers 3 and 5, masks[3] gains bit 5 and masks[5] gains bit 3.
        m.masks[a] |= LayerBit(b);
        m.masks[b] |= LayerBit(a);
    } else {
        m.masks[a] &= ~LayerBit(b);
        m.masks[b] &= ~LayerBit(a);
    }
    ++m.version;
}

bool Physics::SetLayerCollision(std::string_view a, std::string_view b, bool collide) {
    const int la = Layers::NameToLayer(a), lb = Layers::NameToLayer(b);
    // Checks a before b, so when both are unknown only a is logged; the matrix is not touched.
    for (const auto& [layer, name] : {std::pair{la, a}, std::pair{lb, b}})
        if (layer < 0) {
            Log::Error("layer collision \"" + std::string(a) + "\", \"" + std::string(b) +
                       "\": no layer named \"" + std::string(name) + "\"");
            return false;
        }
    SetLayerCollision(la, lb, collide);
    return true;
}

bool Physics::LayerCollision(int a, int b) {
    if (!ValidLayer(a) || !ValidLayer(b)) return false;
    return Matrix().masks[a].Contains(b);
}

LayerMask Physics::LayerCollisionMask(int layer) {
    return ValidLayer(layer) ? Matrix().masks[layer] : LayerMask();
}

void Physics::ResetLayerCollisions() {
    Matrix().FromContent();
}

std::uint64_t Physics::LayerMatrixVersion() {
    // Asking through Matrix() lets a changed layer file refill the table and raise the number
    // within this call.
    return Matrix().version;
}

}  // namespace engine
