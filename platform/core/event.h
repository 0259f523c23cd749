#pragma once
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/object.h"

namespace engine {

namespace detail {
// What a subscription token points back at. The event owns it; tokens only watch it, so a token
// that outlives its event finds it gone and does nothing.
struct EventLink {
    virtual ~EventLink() = default;
    virtual void RemoveToken(int id) = 0;
};
}  // namespace detail

// A move-only handle to one subscription: destroying it (or Reset) unsubscribes. Components
// keep their tokens as members, so a destroyed listener can never be called and nobody keeps
// unsubscribe lists. Safe in either order of destruction with its event.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    Subscription(Subscription&& other) noexcept
        : m_Link(std::move(other.m_Link)), m_Id(std::exchange(other.m_Id, 0)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            Reset();
            m_Link = std::move(other.m_Link);
            m_Id = std::exchange(other.m_Id, 0);
        }
        return *this;
    }
    ~Subscription() { Reset(); }

    void Reset() {
        if (auto link = m_Link.lock()) link->RemoveToken(m_Id);
        m_Link.reset();
        m_Id = 0;
    }
    // True while the subscription is held and its event still exists.
    bool Connected() const { return m_Id != 0 && !m_Link.expired(); }

private:
    template <typename...>
    friend class Event;
    Subscription(std::weak_ptr<detail::EventLink> link, int id)
        : m_Link(std::move(link)), m_Id(id) {}
    std::weak_ptr<detail::EventLink> m_Link;
    int m_Id = 0;
};

// A multicast callback. The usual way in is Subscribe, which hands back a Subscription token.
// The exact-handler form (AddHandler/RemoveHandler with an (object, member function) pair) stays
// for the places that add and remove one handler by identity: a handler added twice runs twice
// and RemoveHandler removes one of them. A raise sees the handlers as they were
// when it began: one added meanwhile waits for the next raise, one removed meanwhile still
// runs in it. Handlers whose engine object has been destroyed are skipped.
//
// Changes during a raise are recorded in place (epochs) and tidied when the outermost raise
// ends, so subscribing and unsubscribing never copy the list.
template <typename... Args>
class Event {
public:
    // The link tokens watch is made here, once: made on the first subscription instead, a
    // pooled object's first subscriber would pay a heap allocation in the middle of a frame.
    Event() : m_Link(std::make_shared<Link>()) { m_Link->owner = this; }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Subscribes a member function for as long as the returned token lives. The handler is
    // also skipped once its engine object is destroyed.
    template <typename T>
    [[nodiscard]] Subscription Subscribe(T* object, void (T::*method)(Args...)) {
        Handler h = MakeHandler(object, method);
        return Track(std::move(h));
    }
    // A free callback, for as long as the returned token lives.
    [[nodiscard]] Subscription Subscribe(std::function<void(Args...)> fn) {
        Handler h;
        h.function = std::make_shared<std::function<void(Args...)>>(std::move(fn));
        return Track(std::move(h));
    }

    // The exact-handler form: no token; RemoveHandler removes one matching handler.
    template <typename T>
    void AddHandler(T* object, void (T::*method)(Args...)) {
        Add(MakeHandler(object, method));
    }
    template <typename T>
    void RemoveHandler(T* object, void (T::*method)(Args...)) {
        unsigned char m[sizeof(Handler::method)] = {};
        std::memcpy(m, &method, sizeof(method));
        // Only a live handler can be the caller's: one whose object is gone may have lived at
        // the caller's address (memory is reused), and removing it would leave the caller's own
        // handler behind.
        RemoveFirst([&](const Handler& h) {
            return h.id == 0 && !h.function && h.target == object && h.Alive() &&
                   std::memcmp(h.method, m, sizeof(m)) == 0;
        });
    }

    // Removes every handler whose target is this object, token-held ones included (their tokens
    // then do nothing).
    void UnsubscribeAll(const void* object) {
        RemoveAll([object](const Handler& h) { return h.target == object; });
    }
    void Clear() {
        RemoveAll([](const Handler&) { return true; });
    }

    // Room for this many handlers, so that adding them in play does not grow the list.
    void Reserve(size_t handlers) { m_Handlers.reserve(handlers); }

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
        int id = 0;            // token id; 0 for the exact-handler form
        uint64_t added = 0;    // epoch it was added at
        uint64_t removed = 0;  // epoch it was removed at, 0 while subscribed
        bool Alive() const {
            return generation == 0 || ObjectTable::Resolve(slot, generation) != nullptr;
        }
    };

    struct Link : detail::EventLink {
        Event* owner = nullptr;
        void RemoveToken(int id) override {
            owner->RemoveFirst([id](const Handler& h) { return h.id == id; });
        }
    };

    template <typename T>
    static Handler MakeHandler(T* object, void (T::*method)(Args...)) {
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
        return h;
    }

    Subscription Track(Handler&& h) {
        h.id = ++m_NextId;
        const int id = h.id;
        Add(std::move(h));
        return Subscription(m_Link, id);
    }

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
    // Declared last so it goes first: tokens see the event as gone before its list is freed.
    std::shared_ptr<Link> m_Link;
};

}  // namespace engine
