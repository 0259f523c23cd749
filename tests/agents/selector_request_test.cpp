// An arrival asks the node's selector once, whoever notices it first.
#include <gtest/gtest.h>

#include <vector>

#include "agents/Agent.h"
#include "agents/Node.h"
#include "tests/support/fixture.h"
#include "tests/support/mini_level.h"

using namespace TowerDefense;

namespace {

class SelectorRequestTest : public mergetd::test::EngineTest {
protected:
    mergetd::test::MiniLevel mini;
};

// The selector has two links to alternate between, so the nodes chosen show how many requests were
// made. One request per agent gives an alternating list; two per agent would bring the selector
// round to the same place, and all six agents would get the same node.
TEST_F(SelectorRequestTest, AnAgentStandingOnItsSpawnPointMakesOneRequestOnAFrameWithoutPhysics) {
    mini.Build({.homeBaseAttacker = false});
    mini.Start({});
    Nodes::Node* start = mini.nodes[0];
    auto* selector = start->GetComponent<Nodes::FixedNodeSelector>();
    selector->linkedNodes = {mini.nodes[1], mini.nodes[2]};

    std::vector<Nodes::Node*> chosen;
    for (int i = 0; i < 6; ++i) {
        auto* agent = engine->Instantiate(*mini.walker)->GetComponent<Agents::Agent>();
        agent->transform().SetPosition(start->transform().position());
        agent->SetNode(start);
        agent->Initialize(mini.Row(0, 1), 0);
        // The frame tick alone, before any physics step reports the start node's volume.
        agent->OnTick();
        chosen.push_back(agent->m_CurrentNode.get());
        agent->Remove();
    }
    // The cycle starts with the second link, nodes[2], and the selector keeps its place from one
    // agent to the next.
    const std::vector<Nodes::Node*> cycle = {mini.nodes[2], mini.nodes[1], mini.nodes[2],
                                             mini.nodes[1], mini.nodes[2], mini.nodes[1]};
    EXPECT_EQ(chosen, cycle);
}

}  // namespace
