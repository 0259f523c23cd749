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
// handler works and a handler added twice runs twice. A raise sees the handlers as they were
// when it began: one added meanwhile waits for the next raise, one removed meanwhile still
// runs in it. Handlers whose engine object has been destroyed are skipped.
//
// Changes during a raise are recorded in place (epochs) and tidied when the outermost raise
// ends, so subscribing and unsubscribing never copy the list.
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
        Add(std::move(h));
    }

    template <typename T>
    void Unsubscribe(T* object, void (T::*method)(Args...)) {
        unsigned char m[sizeof(Handler::method)] = {};
        std::memcpy(m, &method, sizeof(method));
        RemoveFirst([&](const Handler& h) {
            return !h.function && h.target == object && std::memcmp(h.method, m, sizeof(m)) == 0;
        });
    }

    // A free callback (tests, glue code). The id removes it again.
    int Subscribe(std::function<void(Args...)> fn) {
        Handler h;
        h.function = std::make_shared<std::function<void(Args...)>>(std::move(fn));
        h.id = ++m_NextId;
        const int id = h.id;
        Add(std::move(h));
        return id;
    }
    void Unsubscribe(int id) {
        RemoveFirst([id](const Handler& h) { return h.function && h.id == id; });
    }

    // Unsubscribes every handler whose target is this object.
    void UnsubscribeAll(const void* object) {
        RemoveAll([object](const Handler& h) { return h.target == object; });
    }
    void Clear() {
        RemoveAll([](const Handler&) { return true; });
    }

    bool HasSubscribers() const { return m_Live > 0; }
    size_t SubscriberCount() const { return m_Live; }

    void Raise(Args... args) {
        if (m_Live == 0) return;
        const uint64_t began = m_Epoch;
        ++m_Raising;
        // By index: handlers added meanwhile may move the list.
        const size_t n = m_Handlers.size();
        for (size_t i = 0; i < n; ++i) {
            const Handler& h = m_Handlers[i];
            if (h.added > began || (h.removed != 0 && h.removed <= began)) continue;
            if (h.function) {
                auto fn = h.function;  // stays alive even if the handler is removed while it runs
                (*fn)(args...);
            } else if (h.Alive()) {
                void* target = h.target;
                auto invoke = h.invoke;
                unsigned char method[sizeof(Handler::method)];
                std::memcpy(method, h.method, sizeof(method));
                invoke(target, method, args...);
            }
        }
        if (--m_Raising == 0 && m_Tidy) {
            std::erase_if(m_Handlers, [](const Handler& h) { return h.removed != 0; });
            m_Tidy = false;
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
        uint64_t added = 0;    // epoch it was added at
        uint64_t removed = 0;  // epoch it was removed at, 0 while subscribed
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

    void Add(Handler&& h) {
        h.added = ++m_Epoch;
        m_Handlers.push_back(std::move(h));
        ++m_Live;
    }

    template <typename Match>
    void RemoveFirst(Match match) {
        for (auto it = m_Handlers.begin(); it != m_Handlers.end(); ++it) {
            if (it->removed == 0 && match(*it)) {
                Retire(it);
                return;
            }
        }
    }

    template <typename Match>
    void RemoveAll(Match match) {
        if (m_Raising == 0) {
            m_Live -= std::erase_if(m_Handlers,
                                    [&](const Handler& h) { return h.removed == 0 && match(h); });
            return;
        }
        for (Handler& h : m_Handlers) {
            if (h.removed == 0 && match(h)) {
                h.removed = ++m_Epoch;
                m_Tidy = true;
                --m_Live;
            }
        }
    }

    void Retire(typename std::vector<Handler>::iterator it) {
        --m_Live;
        if (m_Raising == 0) {
            m_Handlers.erase(it);
        } else {
            it->removed = ++m_Epoch;
            m_Tidy = true;
        }
    }

    std::vector<Handler> m_Handlers;
    size_t m_Live = 0;
    uint64_t m_Epoch = 0;
    int m_Raising = 0;
    bool m_Tidy = false;
    int m_NextId = 0;
};

}  // namespace engine
