#pragma once
#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "foundations/Exceptions.h"
#include "platform/core/engine.h"

namespace Core::Utilities {

namespace detail {
template <typename T>
struct IsRef : std::false_type {};
template <typename T>
struct IsRef<engine::Ref<T>> : std::true_type {};

template <typename T>
std::string Describe(const T& item) {
    using P = std::remove_pointer_t<T>;
    if constexpr (IsRef<T>::value) {
        return item ? item->name : std::string("null");
    } else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<engine::Object, P>) {
        return item ? item->name : std::string("null");
    } else if constexpr (requires(std::ostream & o) { o << item; }) {
        std::ostringstream s;
        s << item;
        return s.str();
    } else {
        return "item";
    }
}

// Whether an engine item is still there to hand out: a copy whose destruction is already
// requested would vanish at the end of the frame under whoever took it.
inline bool Doomed(const engine::Object& o) {
    return o.IsDestroyRequested();
}
inline bool Doomed(const engine::Component& c) {
    return c.IsDestroyRequested() || c.entity().IsDestroyRequested();
}
}  // namespace detail

// Reusable items: idle ones wait in m_Available (last in, first out); m_All holds every item
// the pool made that still exists. Grows one item at a time and never shrinks by itself.
// Engine items are held as engine::Ref, so an item destroyed behind the pool's back reads null
// and is dropped instead of being handed out or walked.
//
// Engine items are also indexed by identity, with whether each is idle, so that taking and
// returning one never walks the lists: a pool of a thousand walkers or a few hundred status
// looks made every death walk them several times over, each step resolving a reference (some
// 100 k instructions a death). What was destroyed leaves the lists when they are read whole
// (all(), available(), ReturnAll) or when it reaches the end of the idle list.
template <typename T>
class Pool {
public:
    using Factory = std::function<T()>;
    using Reset = std::function<void(T)>;

    explicit Pool(Factory factory) : Pool(std::move(factory), nullptr, 0) {}
    Pool(Factory factory, int initialCapacity)
        : Pool(std::move(factory), nullptr, initialCapacity) {}
    Pool(Factory factory, Reset reset, int initialCapacity) {
        if (!factory) throw ArgumentNullException("factory");
        m_Factory = std::move(factory);
        m_Reset = std::move(reset);
        if (initialCapacity > 0) Grow(initialCapacity);
    }
    virtual ~Pool() = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    virtual T Get() { return Get(m_Reset); }
    virtual T Get(const Reset& resetOverride) {
        if constexpr (detail::IsRef<T>::value) {
            // A dead or doomed idle copy is not handed out; a doomed one leaves m_All when it
            // is gone.
            while (!m_Available.empty() &&
                   (!m_Available.back() || detail::Doomed(*m_Available.back()))) {
                if (m_Available.back())
                    SetIdle(m_Available.back(), false);
                else
                    m_Idle.erase(m_Available.back().identity());
                m_Available.pop_back();
            }
        } else {
            Prune();
        }
        if (m_Available.empty()) Grow(1);
        if (m_Available.empty()) throw InvalidOperationException("Failed to grow pool");
        T item = m_Available.back();
        m_Available.pop_back();
        SetIdle(item, false);
        if (resetOverride) resetOverride(item);
        return item;
    }
    virtual bool Contains(const T& pooledItem) const {
        if constexpr (detail::IsRef<T>::value) {
            // Every dead reference reads null: a dead item is in no pool.
            if (!pooledItem) return false;
            return m_Idle.count(pooledItem.identity()) > 0;
        } else {
            return std::find(m_All.begin(), m_All.end(), pooledItem) != m_All.end();
        }
    }
    virtual void Return(T pooledItem) {
        if (Contains(pooledItem) && !IsIdle(pooledItem)) {
            ReturnToPoolInternal(pooledItem);
            SetIdle(pooledItem, true);
            return;
        }
        throw InvalidOperationException(
            "Trying to return an item to a pool that does not contain it: " +
            detail::Describe(pooledItem) + ", " + ToString());
    }
    virtual void ReturnAll() { ReturnAll(nullptr); }
    virtual void ReturnAll(const Reset& preReturn) {
        // Items in use are those of m_All not idle; the list changes while returning.
        Prune();
        std::vector<T> inUse;
        for (const T& item : m_All)
            if (!IsIdle(item)) inUse.push_back(item);
        for (T& item : inUse) {
            if (preReturn) preReturn(item);
            if constexpr (detail::IsRef<T>::value) {
                // The hook may have destroyed it outright.
                if (!item) continue;
            }
            ReturnToPoolInternal(item);
            SetIdle(item, true);
        }
        Prune();
    }
    // Drops an item that no longer exists (destroyed rather than returned), so the pool never
    // hands out or walks a dangling item.
    void Forget(const T& item) {
        if constexpr (detail::IsRef<T>::value) m_Idle.erase(item.identity());
        std::erase(m_All, item);
        std::erase(m_Available, item);
    }
    void Grow(int amount) {
        for (int i = 0; i < amount; ++i) AddNewElement();
    }

    virtual std::string ToString() const { return "Pool"; }

    const std::vector<T>& available() const {
        Prune();
        return m_Available;
    }
    const std::vector<T>& all() const {
        Prune();
        return m_All;
    }

    static T DummyFactory() { return T{}; }

protected:
    // Drops items that no longer exist (an idle copy destroyed while inactive never ran the
    // hook that would have told the pool).
    void Prune() const {
        if constexpr (detail::IsRef<T>::value) {
            std::erase_if(m_All, [this](const T& item) {
                if (item) return false;
                m_Idle.erase(item.identity());
                return true;
            });
            std::erase_if(m_Available, [](const T& item) { return !item; });
        }
    }
    bool IsIdle(const T& item) const {
        if constexpr (detail::IsRef<T>::value) {
            const auto it = m_Idle.find(item.identity());
            return it != m_Idle.end() && it->second;
        } else {
            return std::find(m_Available.begin(), m_Available.end(), item) != m_Available.end();
        }
    }
    void SetIdle(const T& item, bool idle) {
        if constexpr (detail::IsRef<T>::value) {
            const auto it = m_Idle.find(item.identity());
            if (it != m_Idle.end()) it->second = idle;
        }
    }
    virtual void ReturnToPoolInternal(T element) { m_Available.push_back(element); }
    virtual T AddNewElement() {
        T item = m_Factory();
        if constexpr (std::is_pointer_v<T> || detail::IsRef<T>::value) {
            // A factory that yields nothing leaves the pool as it was ("Failed to grow pool").
            if (!item) return item;
        }
        m_All.push_back(item);
        // Every copy may come back at once: the idle list has room for all of them, so that a
        // return never grows it.
        if (m_Available.capacity() < m_All.capacity()) m_Available.reserve(m_All.capacity());
        m_Available.push_back(item);
        if constexpr (detail::IsRef<T>::value) m_Idle[item.identity()] = true;
        return item;
    }

    Factory m_Factory;
    Reset m_Reset;
    // Mutable so that reading the lists can drop what no longer exists.
    mutable std::vector<T> m_Available;
    mutable std::vector<T> m_All;
    // Engine items only: every item of m_All by identity, and whether it is idle.
    mutable std::unordered_map<uint64_t, bool> m_Idle;
};

// Items are components: taken ones are activated, returned and new ones deactivated.
template <typename T>
class ComponentPool : public Pool<engine::Ref<T>> {
public:
    using Base = Pool<engine::Ref<T>>;
    using Base::Base;
    engine::Ref<T> Get(const typename Base::Reset& resetOverride) override {
        engine::Ref<T> item = Base::Get(resetOverride);
        // The reset hook may have destroyed it outright.
        if (item) item->entity().SetActive(true);
        return item;
    }
    using Base::Get;

protected:
    void ReturnToPoolInternal(engine::Ref<T> element) override {
        element->entity().SetActive(false);
        Base::ReturnToPoolInternal(element);
    }
    engine::Ref<T> AddNewElement() override {
        engine::Ref<T> item = Base::AddNewElement();
        if (item) item->entity().SetActive(false);
        return item;
    }
};

// Items are copies of a template's component, made on demand.
template <typename T>
class AutoComponentTemplatePool : public ComponentPool<T> {
public:
    using Base = ComponentPool<T>;
    using Initialize = std::function<void(T*)>;

    explicit AutoComponentTemplatePool(const T* templateComponent)
        : AutoComponentTemplatePool(templateComponent, nullptr, nullptr, 0) {}
    AutoComponentTemplatePool(const T* templateComponent, Initialize initialize,
                              typename Base::Reset reset, int initialCapacity)
        : Base(&Base::DummyFactory, std::move(reset), 0) {
        m_Initialize = std::move(initialize);
        m_Template = templateComponent;
        this->m_Factory = [this]() -> engine::Ref<T> {
            T* copy = engine::Engine::instance().Instantiate(m_Template);
            if (copy && m_Initialize) m_Initialize(copy);
            return copy;
        };
        if (initialCapacity > 0) this->Grow(initialCapacity);
    }

    const T* m_Template;
    Initialize m_Initialize;
};

// Items are whole entities.
class EntityPool : public Pool<engine::Ref<engine::Entity>> {
public:
    using Base = Pool<engine::Ref<engine::Entity>>;
    using Base::Base;
    engine::Ref<engine::Entity> Get(const Reset& resetOverride) override {
        engine::Ref<engine::Entity> item = Base::Get(resetOverride);
        if (item) item->SetActive(true);
        return item;
    }
    using Base::Get;

protected:
    void ReturnToPoolInternal(engine::Ref<engine::Entity> element) override {
        element->SetActive(false);
        Base::ReturnToPoolInternal(element);
    }
    engine::Ref<engine::Entity> AddNewElement() override {
        engine::Ref<engine::Entity> item = Base::AddNewElement();
        if (item) item->SetActive(false);
        return item;
    }
};

class AutoEntityTemplatePool : public EntityPool {
public:
    using Initialize = std::function<void(engine::Entity*)>;
    AutoEntityTemplatePool(const engine::Template* templateEntity, Initialize initialize,
                           Reset reset, int initialCapacity)
        : EntityPool(&EntityPool::DummyFactory, std::move(reset), 0) {
        m_Initialize = std::move(initialize);
        m_Template = templateEntity;
        m_Factory = [this]() -> engine::Ref<engine::Entity> {
            engine::Entity* copy = engine::Engine::instance().Instantiate(*m_Template);
            if (copy && m_Initialize) m_Initialize(copy);
            return copy;
        };
        if (initialCapacity > 0) Grow(initialCapacity);
    }

    const engine::Template* m_Template;
    Initialize m_Initialize;
};

}  // namespace Core::Utilities
