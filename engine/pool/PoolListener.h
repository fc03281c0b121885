#pragma once

namespace engine {

/// Inherited (next to Component) by components of a pooled instance that want to hear when the
/// pool hands the instance out and takes it back. Components on the instance's object and on
/// its active children are told; whether the component itself is enabled does not matter.
class PoolListener {
public:
    virtual ~PoolListener() = default;
    /// The pool has just placed and activated the instance.
    virtual void OnSpawned() {}
    /// The pool is taking the instance back; it is still active and is deactivated right after.
    virtual void OnDespawned() {}
};

}  // namespace engine
