#pragma once
#include <string>

namespace engine {
class Template;
}

namespace TowerDefense::Agents {

// One kind of agent: the name waves ask for, a description, and the template to spawn.
struct AgentConfiguration {
    std::string agentName;
    std::string agentDescription;
    const engine::Template* agentTemplate = nullptr;
};

}  // namespace TowerDefense::Agents
