#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/core/object.h"

namespace engine {

class Entity;

// A named recipe that builds an entity tree with its authored values. Its inert prototype (built
// once, never active, never ticked) lets code read authored values without instantiating, and
// its identity keys object pools.
class Template final : public Object {
public:
    using Build = std::function<void(Entity&)>;
    Template(std::string templateName, Build build);
    ~Template() override;

    const Build& build() const { return m_Build; }
    Entity& prototype() const;

    template <typename T>
    T* GetPrototypeComponent() const;

private:
    Build m_Build;
    mutable std::unique_ptr<Entity> m_Prototype;
};

}  // namespace engine
