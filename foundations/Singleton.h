#pragma once
#include "platform/core/engine.h"

namespace Core::Utilities {

// A scene singleton: the first component of type T created wins; later copies destroy their
// own entity (at the end of the frame, so they still finish their creation step).
template <typename T>
class Singleton : public engine::Component {
public:
    static inline engine::Ref<T> instance;
    static bool instanceExists() { return instance.get() != nullptr; }

    void OnCreate() override {
        if (instanceExists()) {
            engine::Destroy(&entity());
            return;
        }
        instance = engine::Ref<T>(static_cast<T*>(this));
    }
    void OnDestroy() override {
        if (instance.get() == this) instance = nullptr;
    }
};

// A singleton whose entity survives scene loads.
template <typename T>
class PersistentSingleton : public Singleton<T> {
public:
    void OnCreate() override {
        Singleton<T>::OnCreate();
        this->entity().DontDestroyOnLoad();
    }
};

}  // namespace Core::Utilities
