/*
 * Hands out copies of templates from one pool per prototype component and takes them back for
 * reuse. A request through Poolable::TryGetPoolable finds or creates the pool and records it on
 * the copy; Repool and TryPool rely on that record to send the copy back. The map of pools is made
 * by whichever comes first, the first tick or a request. The link is cut from both ends: a
 * destroyed copy leaves its pool, and a destroyed manager clears the pointer on its copies.
 */
#include "foundations/PoolManager.h"

#include "platform/core/frame_probe.h"

namespace Core::Utilities {

void PoolManager::OnBeforeFirstTick() {
    if (!m_Pools) m_Pools = std::make_unique<decltype(m_Pools)::element_type>();
    for (const Poolable* p : poolables) {
        // A template listed twice, or pooled already by an early request, keeps its pool:
        // CreatePool overwrites the map entry, which would free a pool that copies still point to.
        if (p && !m_Pools->count(p)) CreatePool(p);
    }
}

void PoolManager::OnDestroy() {
    Singleton<PoolManager>::OnDestroy();
    if (!m_Pools) return;
    // The pools are still alive here. A copy that outlives them must hold null, because its own
    // OnDestroy calls through any pool it still has.
    for (auto& [proto, pool] : *m_Pools)
        for (const engine::Ref<Poolable>& item : pool->all())
            if (item && item->pool == pool.get()) item->pool = nullptr;
}

AutoComponentTemplatePool<Poolable>* PoolManager::CreatePool(const Poolable* poolableTemplate) {
    auto pool = std::make_unique<AutoComponentTemplatePool<Poolable>>(
        poolableTemplate, [this](Poolable* p) { Initialize(p); }, nullptr,
        poolableTemplate->initialPoolCapacity);
    // Taken before the move; it stays valid because the map owns the pool by pointer, so a rehash
    // does not move the pool itself.
    auto* raw = pool.get();
    (*m_Pools)[poolableTemplate] = std::move(pool);
    return raw;
}

AutoComponentTemplatePool<Poolable>* PoolManager::GetAutoComponentTemplatePool(
    const Poolable* poolableTemplate) {
    // A request before the first tick (a spawn during another component's creation) still
    // finds a map to put its pool in.
    if (!m_Pools) m_Pools = std::make_unique<decltype(m_Pools)::element_type>();
    auto it = m_Pools->find(poolableTemplate);
    return it != m_Pools->end() ? it->second.get() : CreatePool(poolableTemplate);
}

Poolable* PoolManager::GetPoolable(const Poolable* poolableTemplate) {
    AutoComponentTemplatePool<Poolable>* pool = GetAutoComponentTemplatePool(poolableTemplate);
    engine::probe::Count(engine::probe::Event::PoolTake);
    Poolable* item = pool->Get().get();
    item->pool = pool;
    return item;
}

void PoolManager::ReturnPoolable(Poolable* poolable) {
    // The copy must have its pool set. Unlike Repool, this neither moves the copy back under the
    // manager nor counts the return.
    poolable->pool->Return(poolable);
}

void PoolManager::Initialize(engine::Component* poolable) {
    poolable->transform().SetParent(&transform(), false);
}

void Poolable::OnDestroy() {
    if (pool) pool->Forget(this);
    pool = nullptr;
}

void Poolable::Repool() {
    engine::probe::Count(engine::probe::Event::PoolReturn);
    if (!pool) {
        // Its pool is gone (or it never had one): nothing will hand it out again.
        engine::Destroy(&entity());
        return;
    }
    if (PoolManager::instanceExists())
        transform().SetParent(&PoolManager::instance->transform(), false);
    pool->Return(this);
}

engine::Entity* Poolable::TryGetPoolable(const engine::Template& entityTemplate) {
    const Poolable* proto = entityTemplate.GetPrototypeComponent<Poolable>();
    if (proto && PoolManager::instanceExists())
        return &PoolManager::instance->GetPoolable(proto)->entity();
    return engine::Engine::instance().Instantiate(entityTemplate);
}

void Poolable::TryPool(engine::Entity* entity) {
    if (!entity) return;
    Poolable* poolable = entity->GetComponent<Poolable>();
    // With no manager left, even a copy that has a pool is destroyed, and its OnDestroy then takes
    // it out of that pool.
    if (poolable && poolable->pool && PoolManager::instanceExists()) {
        poolable->Repool();
        return;
    }
    engine::Destroy(entity);
}

}  // namespace Core::Utilities
