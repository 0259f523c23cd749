#pragma once
#include <cassert>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

class Object;

// Every live engine object owns one slot here. A reference keeps (slot, generation);
// the generation moves on when the object is destroyed, so stale references read null
// without the object having to know who points at it.
class ObjectTable {
public:
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    static uint32_t Acquire(Object* object);
    static void Release(uint32_t slot);
    static Object* Resolve(uint32_t slot, uint32_t generation) {
        const std::vector<Slot>& slots = Slots();
        if (slot >= slots.size()) return nullptr;
        const Slot& s = slots[slot];
        return s.generation == generation ? s.object : nullptr;
    }
    static uint32_t Generation(uint32_t slot) { return Slots()[slot].generation; }
    static size_t LiveCount();
    // Visits every live object (for leak checks; not for game code).
    template <typename F>
    static void ForEachLive(F&& visit) {
        for (const Slot& s : Slots())
            if (s.object) visit(*s.object);
    }

private:
    // Deliberately never freed: objects owned by other statics may be destroyed after any
    // static table would be.
    static std::vector<Slot>& Slots() {
        static std::vector<Slot>* slots = new std::vector<Slot>(1);
        return *slots;
    }
    static std::vector<uint32_t>& FreeSlots() {
        static std::vector<uint32_t>* free = new std::vector<uint32_t>();
        return *free;
    }
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Unique within a run; never reused.
    int GetInstanceID() const { return m_InstanceId; }
    // The id the next object will get: every object made from now on has an id at least this.
    static int NextInstanceID() { return s_NextInstanceId; }
    std::string name;

    // True once destruction has been requested (the object still exists until the end of
    // the frame).
    bool IsDestroyRequested() const { return m_DestroyRequested; }

    uint32_t refSlot() const { return m_Slot; }
    uint32_t refGeneration() const { return ObjectTable::Generation(m_Slot); }

protected:
    friend class Engine;
    friend class Entity;
    bool m_DestroyRequested = false;

private:
    int m_InstanceId;
    uint32_t m_Slot;
    static inline int s_NextInstanceId = 1;
};

// A weak reference: reads as null once its target is destroyed. It never turns into a raw
// pointer by itself: a raw pointer outlives its check, so code that needs one for a moment
// says so with get().
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Reset(target); }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) {
        Reset(other.get());
    }

    void Reset(T* target = nullptr) {
        m_Ptr = target;
        if (target) {
            const Object* o = target;
            m_Slot = o->refSlot();
            m_Generation = o->refGeneration();
        } else {
            m_Slot = 0;
            m_Generation = 0;
        }
    }
    T* get() const {
        if (!m_Ptr) return nullptr;
        return ObjectTable::Resolve(m_Slot, m_Generation) ? m_Ptr : nullptr;
    }
    // Reaching through a dead reference is a bug in the caller; debug builds stop at it
    // instead of running on into whatever the null pointer hits.
    T* operator->() const {
        T* target = get();
        assert(target && "engine::Ref: access through a null or dead reference");
        return target;
    }
    T& operator*() const {
        T* target = get();
        assert(target && "engine::Ref: access through a null or dead reference");
        return *target;
    }
    explicit operator bool() const { return get() != nullptr; }
    // Whether the reference was ever set (even if its target is gone now).
    bool wasSet() const { return m_Ptr != nullptr; }
    // Which object it was set to, alive or not: no two objects ever share it (0 when unset).
    uint64_t identity() const {
        return m_Ptr ? (static_cast<uint64_t>(m_Slot) << 32 | m_Generation) : 0;
    }

private:
    T* m_Ptr = nullptr;
    uint32_t m_Slot = 0;
    uint32_t m_Generation = 0;
};

template <typename T, typename U>
bool operator==(const Ref<T>& a, const Ref<U>& b) {
    return a.get() == b.get();
}
template <typename T>
bool operator==(const Ref<T>& a, std::nullptr_t) {
    return a.get() == nullptr;
}
// Whether the reference currently points at this object (a dead reference matches only null).
template <typename T, typename U>
bool operator==(const Ref<T>& a, U* b) {
    return a.get() == b;
}

}  // namespace engine
