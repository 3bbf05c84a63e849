// A client whose class dictionary holds fewer classes than the server's
// nodes need when it connects, as an older build of the game has, or one
// that registers its classes as it goes: it asks for class ids narrower
// than some of those nodes' classes. The server leaves those nodes
// out for that client with a log line and serves it the others, and the
// connection goes on, while the nodes left out change, send events and go.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "NodeSupport.h"

namespace {

using namespace node_test;

struct WidthCase {
    const char* name;
    // Classes the server registers beyond the client's; the nodes left out
    // are of the last of them.
    int extraClasses;
    int misfits;
    // Registered before the nodes that go, so that they come first in the
    // walk over the server's nodes.
    bool misfitsFirst;
};

class NarrowClassIds : public NodeFixture, public ::testing::WithParamInterface<WidthCase> {
protected:
    void addMisfits(unsigned classId)
    {
        for (int i = 0; i < GetParam().misfits; ++i) {
            misfits.push_back(std::make_unique<Thing>());
            misfits.back()->set(0, 100 + i);
            ASSERT_TRUE(misfits.back()->node.registerNodeDynamic(classId, server.get()));
        }
    }

    void TearDown() override
    {
        misfits.clear();
        NodeFixture::TearDown();
    }

    std::vector<std::unique_ptr<Thing>> misfits;
};

TEST_P(NarrowClassIds, TheServerLeavesOutTheNodesItCannotNameAndServesTheRest)
{
    unsigned misfitClass = 0;
    for (int i = 0; i < GetParam().extraClasses; ++i)
        misfitClass = server->VNet_registerClass(("Extra" + std::to_string(i)).c_str(), 0);
    ASSERT_GE(misfitClass, 4u);
    if (GetParam().misfitsFirst) addMisfits(misfitClass);
    for (int i = 0; i < 3; ++i) addThing().set(1, i);
    if (!GetParam().misfitsFirst) addMisfits(misfitClass);

    // The client connects knowing its control class and Thing: it asks
    // for 2-bit class ids. It learns the first extra class before the
    // server's classes arrive, so that it knows each class the server
    // names to it (ids 1 to 3), and none beyond.
    const unsigned id = client->VNet_Connect(transport_test::localPort(kServerPort), nullptr);
    ASSERT_NE(id, 0u);
    ASSERT_NE(client->VNet_registerClass("Extra0", 0), 0u);
    ASSERT_GE(runUntil([&] { return client->find("result") && server->count("established") == 1; }), 0);
    ASSERT_TRUE(client->VNet_requestVornMode(id, 1));
    ASSERT_GE(runUntil([&] { return client->find("levelResult") != nullptr; }), 0);
    EXPECT_EQ(client->find("levelResult")->code, 1u) << "level 1 reached";
    ASSERT_GE(runUntil([&] { return converged(); }), 0) << client->proxies.size() << "\n" << LogLines::all();
    EXPECT_TRUE(LogLines::contains("does not fit the peer's 2-bit class ids - node not sent"));

    // The nodes left out change and send events; those that go keep going.
    for (size_t i = 0; i < misfits.size(); ++i) {
        misfits[i]->set(2, int(i));
        misfits[i]->node.sendEvent(eVNet_ReliableOrdered, 0xFF, valueStream(9));
    }
    for (size_t i = 0; i < things.size(); ++i) things[i]->set(2, int(i));
    ASSERT_GE(runUntil([&] { return converged(); }), 0);

    // They go, and the connection still carries data and updates.
    misfits.clear();
    things[1]->set(3, 1);
    ASSERT_GE(runUntil([&] { return converged(); }), 0);
    ASSERT_TRUE(client->VNet_sendData(id, valueStream(41), eVNet_ReliableOrdered));
    ASSERT_GE(runUntil([&] { return !server->data.empty(); }), 0);
    EXPECT_EQ(server->data.back(), 41u);
    EXPECT_EQ(client->count("closed"), 0);
    EXPECT_EQ(server->count("closed"), 0);
    EXPECT_FALSE(LogLines::contains("Assertion"));
}

INSTANTIATE_TEST_SUITE_P(Cases, NarrowClassIds,
                         ::testing::Values(WidthCase{"OneLeftOutAfter", 2, 1, false},
                                           WidthCase{"OneLeftOutFirst", 2, 1, true},
                                           WidthCase{"ManyLeftOutFirst", 2, 5, true},
                                           WidthCase{"FarWiderClassesAfter", 9, 3, false}),
                         [](const ::testing::TestParamInfo<WidthCase>& info) { return std::string(info.param.name); });

}  // namespace
