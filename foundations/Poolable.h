#pragma once
#include "foundations/Pool.h"
#include "platform/core/engine.h"

namespace Core::Utilities {

// Marks a template as poolable and remembers, on each copy, the pool it came from.
class Poolable : public engine::Component {
public:
    int initialPoolCapacity = 10;
    // The pool this copy came from; its pool manager clears it when the pools go first.
    Pool<engine::Ref<Poolable>>* pool = nullptr;

    virtual void Repool();
    // A copy destroyed outright leaves its pool.
    void OnDestroy() override;

    // A copy of the template: from its pool when it is poolable and a pool manager exists,
    // otherwise a fresh instance.
    static engine::Entity* TryGetPoolable(const engine::Template& entityTemplate);
    template <typename T>
    static T* TryGetPoolable(const engine::Template& entityTemplate) {
        engine::Entity* e = TryGetPoolable(entityTemplate);
        return e ? e->GetComponent<T>() : nullptr;
    }
    static engine::Entity* TryGetPoolableList(const engine::Template& entityTemplate) {
        return TryGetPoolable(entityTemplate);
    }
    // Back to its pool when it has one and a pool manager exists, otherwise destroyed.
    static void TryPool(engine::Entity* entity);
};

}  // namespace Core::Utilities
