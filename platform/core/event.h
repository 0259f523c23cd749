#pragma once
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/object.h"

namespace engine {

// A multicast callback. Handlers are (object, member function) pairs, so removing one exact
// handler works and a handler added twice runs twice. Raising works on a snapshot of the
// handler list (a handler added or removed while raising takes effect from the next raise)
// and skips handlers whose engine object has been destroyed.
template <typename... Args>
class Event {
public:
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    template <typename T>
    void Subscribe(T* object, void (T::*method)(Args...)) {
        Handler h;
        h.target = object;
        SetLiveness<T>(h, object);
        static_assert(sizeof(method) <= sizeof(h.method));
        std::memcpy(h.method, &method, sizeof(method));
        h.invoke = [](void* target, const unsigned char* m, Args... args) {
            void (T::*fn)(Args...);
            std::memcpy(&fn, m, sizeof(fn));
            (static_cast<T*>(target)->*fn)(args...);
        };
        Mutable().push_back(std::move(h));
    }

    template <typename T>
    void Unsubscribe(T* object, void (T::*method)(Args...)) {
        unsigned char m[sizeof(Handler::method)] = {};
        std::memcpy(m, &method, sizeof(method));
        auto& list = Mutable();
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (!it->function && it->target == object &&
                std::memcmp(it->method, m, sizeof(m)) == 0) {
                list.erase(it);
                return;
            }
        }
    }

    // A free callback (tests, glue code). The id removes it again.
    int Subscribe(std::function<void(Args...)> fn) {
        Handler h;
        h.function = std::make_shared<std::function<void(Args...)>>(std::move(fn));
        h.id = ++m_NextId;
        Mutable().push_back(std::move(h));
        return h.id;
    }
    void Unsubscribe(int id) {
        auto& list = Mutable();
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->function && it->id == id) {
                list.erase(it);
                return;
            }
        }
    }

    // Unsubscribes every handler whose target is this object.
    void UnsubscribeAll(const void* object) {
        auto& list = Mutable();
        std::erase_if(list, [object](const Handler& h) { return h.target == object; });
    }
    void Clear() { m_Handlers.reset(); }

    bool HasSubscribers() const { return m_Handlers && !m_Handlers->empty(); }
    size_t SubscriberCount() const { return m_Handlers ? m_Handlers->size() : 0; }

    void Raise(Args... args) {
        if (!HasSubscribers()) return;
        // Holding the list keeps it unchanged while handlers run: a change meanwhile copies it.
        std::shared_ptr<std::vector<Handler>> snapshot = m_Handlers;
        for (const Handler& h : *snapshot) {
            if (h.function) {
                (*h.function)(args...);
            } else if (h.Alive()) {
                h.invoke(h.target, h.method, args...);
            }
        }
    }
    void operator()(Args... args) { Raise(args...); }

private:
    struct Handler {
        void* target = nullptr;
        uint32_t slot = 0, generation = 0;  // 0 means "not an engine object"
        alignas(void*) unsigned char method[2 * sizeof(void*)] = {};
        void (*invoke)(void*, const unsigned char*, Args...) = nullptr;
        std::shared_ptr<std::function<void(Args...)>> function;
        int id = 0;
        bool Alive() const {
            return generation == 0 || ObjectTable::Resolve(slot, generation) != nullptr;
        }
    };

    template <typename T>
    static void SetLiveness(Handler& h, T* object) {
        if constexpr (std::is_base_of_v<Object, T>) {
            const Object* o = object;
            h.slot = o->refSlot();
            h.generation = o->refGeneration();
        }
    }

    std::vector<Handler>& Mutable() {
        if (!m_Handlers) {
            m_Handlers = std::make_shared<std::vector<Handler>>();
        } else if (m_Handlers.use_count() > 1) {
            // A raise is in progress over the current list: change a copy.
            m_Handlers = std::make_shared<std::vector<Handler>>(*m_Handlers);
        }
        return *m_Handlers;
    }

    std::shared_ptr<std::vector<Handler>> m_Handlers;
    int m_NextId = 0;
};

}  // namespace engine
