/*
 * Leads agents along a route: an agent entering a node's trigger is handed that node, and a
 * selector on the node's entity, when there is one, picks the linked node that follows.
 */
#include "agents/Node.h"

#include "agents/Agent.h"
#include "foundations/IListExtensions.h"
#include "platform/physics/physics.h"

namespace TowerDefense::Nodes {

using Core::Extensions::IListExtensions;

Node* Node::GetNextNode() {
    NodeSelector* selector = GetComponent<NodeSelector>();
    return selector ? selector->GetNextNode() : nullptr;
}

glm::vec3 Node::GetRandomPointInNodeArea() {
    if (areaMesh) return areaMesh->GetRandomPointInside();
    return transform().position();
}

void Node::OnTriggerEnter(engine::Collider& other) {
    if (auto* agent = other.entity().GetComponent<Agents::Agent>()) agent->GetNextNode(this);
}

Node* FixedNodeSelector::GetNextNode() {
    if (!IListExtensions::Next(linkedNodes, m_NodeIndex, true)) return nullptr;
    return linkedNodes[m_NodeIndex].get();
}

// The sum is taken once, so links and weights must be set by now and stay unchanged. Empty links
// add 0, the same weight the selection gives them.
void RandomNodeSelector::OnCreate() {
    m_WeightSum = 0;
    for (const auto& node : linkedNodes)
        if (node) m_WeightSum += node->weight;
}

Node* RandomNodeSelector::GetNextNode() {
    if (linkedNodes.empty()) return nullptr;
    return IListExtensions::WeightedSelection(
               linkedNodes, m_WeightSum,
               [](const engine::Ref<Node>& n) { return n ? n->weight : 0; })
        .get();
}

}  // namespace TowerDefense::Nodes
