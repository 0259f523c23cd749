#pragma once
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundations/Pool.h"
#include "foundations/Poolable.h"
#include "foundations/Singleton.h"

namespace Core::Utilities {

// One pool per poolable template, keyed by the template's prototype component.
class PoolManager : public Singleton<PoolManager> {
public:
    // Authored: the templates to pool up front (prototype components).
    std::vector<const Poolable*> poolables;

    void OnBeforeFirstTick() override;
    // Copies can outlive their pools (moved out of the pool manager's tree): they forget them.
    void OnDestroy() override;
    Poolable* GetPoolable(const Poolable* poolableTemplate);
    AutoComponentTemplatePool<Poolable>* GetAutoComponentTemplatePool(
        const Poolable* poolableTemplate);
    void ReturnPoolable(Poolable* poolable);

private:
    void Initialize(engine::Component* poolable);
    AutoComponentTemplatePool<Poolable>* CreatePool(const Poolable* poolableTemplate);

    std::unique_ptr<
        std::unordered_map<const Poolable*, std::unique_ptr<AutoComponentTemplatePool<Poolable>>>>
        m_Pools;
};

}  // namespace Core::Utilities
