#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "agents/AreaMeshCreator.h"
#include "platform/core/engine.h"

namespace TowerDefense::Nodes {

// A waypoint of a route. Agents entering its trigger volume ask it for the next node; an area
// gives each agent its own target point.
class Node : public engine::Component {
public:
    engine::Ref<MeshCreator::AreaMeshCreator> areaMesh;
    int weight = 1;

    // Nothing at the end of a route (no selector on this entity).
    Node* GetNextNode();
    glm::vec3 GetRandomPointInNodeArea();

    void OnTriggerEnter(engine::Collider& other) override;
};

// Decides which linked node follows.
class NodeSelector : public engine::Component {
public:
    std::vector<engine::Ref<Node>> linkedNodes;
    virtual Node* GetNextNode() = 0;
};

// The linked nodes in turn, whoever asks: the first request answers the second node.
class FixedNodeSelector : public NodeSelector {
public:
    int m_NodeIndex = 0;
    Node* GetNextNode() override;
};

// A linked node picked by weight.
class RandomNodeSelector : public NodeSelector {
public:
    int m_WeightSum = 0;
    void OnCreate() override;
    Node* GetNextNode() override;
};

}  // namespace TowerDefense::Nodes
