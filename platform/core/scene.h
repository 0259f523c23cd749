#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"

namespace engine {

class Entity;

// A loaded scene: the owner of its root entities.
class Scene {
public:
    explicit Scene(std::string name) : m_Name(std::move(name)) {}
    ~Scene();
    const std::string& name() const { return m_Name; }
    const std::vector<std::unique_ptr<Entity>>& roots() const { return m_Roots; }
    // Whether its entities are live (false while a background load holds it back).
    bool activated() const { return m_Activated; }

private:
    friend class Engine;
    friend class Entity;
    friend class Transform;
    std::string m_Name;
    std::vector<std::unique_ptr<Entity>> m_Roots;
    bool m_Activated = false;
};

// A background scene load: builds the scene, then waits until activation is allowed.
class AsyncOperation {
public:
    float progress() const { return m_Progress; }
    bool isDone() const { return m_Done; }
    // While false the loaded scene waits at progress 0.9.
    bool allowSceneActivation = true;
    const std::string& sceneName() const { return m_Scene; }

private:
    friend class Engine;
    std::string m_Scene;
    float m_Progress = 0.0f;
    bool m_Done = false;
    int m_FramesWaited = 0;
    std::unique_ptr<Scene> m_Staged;
};

using SceneBuilder = std::function<void(Scene&)>;

}  // namespace engine
