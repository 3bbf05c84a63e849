#include "platform/ReadableWatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/UdpSocket.h"

namespace {

using platform::ReadableWatch;
using platform::UdpSocket;

// Bound without address reuse, on a port the system picks on 127.0.0.1.
void openExclusive(UdpSocket& socket)
{
    ASSERT_TRUE(socket.open());
    ASSERT_TRUE(socket.setNonBlocking());
    ASSERT_TRUE(socket.bind(platform::kLoopbackAddress, 0));
}

TEST(ReadableWatch, ReportsTheHandlesWithADatagramAndNoRemovedOne)
{
    ReadableWatch watch;
    ASSERT_TRUE(watch.isOpen());
    UdpSocket quiet, busy, removed, sender;
    for (UdpSocket* socket : {&quiet, &busy, &removed, &sender}) openExclusive(*socket);
    for (UdpSocket* socket : {&quiet, &busy, &removed}) ASSERT_TRUE(watch.add(socket->handle()));
    watch.remove(removed.handle());
    for (UdpSocket* socket : {&busy, &removed}) {
        ASSERT_TRUE(sender.sendTo("x", 1, {platform::kLoopbackAddress, socket->localPort()}));
    }
    int ready[4] = {};
    ASSERT_EQ(watch.wait(5000, ready, 4), 1);
    EXPECT_EQ(ready[0], busy.handle());

    // Level-triggered: still ready until read.
    ASSERT_EQ(watch.wait(0, ready, 4), 1);
    char buffer[4];
    size_t length = 0;
    ASSERT_EQ(busy.receiveFrom(buffer, sizeof buffer, &length, nullptr), platform::ReceiveStatus::Received);
    EXPECT_EQ(watch.wait(0, ready, 4), 0);
}

// The property the library's reader relies on: its wait does not keep a
// closed socket's port taken, so the port can be bound again at once
// without address reuse, on each of many rounds.
TEST(ReadableWatch, AClosedSocketFreesItsPortWhileAnotherThreadWaits)
{
    ReadableWatch watch;
    ASSERT_TRUE(watch.isOpen());
    std::atomic<bool> stop{false};
    std::atomic<int> waits{0};
    std::thread waiter([&] {
        int ready[4];
        while (!stop) {
            ++waits;
            watch.wait(200, ready, 4);
        }
    });
    // A handle added later is watched by the wait already under way, and
    // the waiter spends nearly all its time inside one.
    while (waits.load() == 0) std::this_thread::yield();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        UdpSocket first;
        openExclusive(first);
        const uint16_t port = first.localPort();
        ASSERT_TRUE(watch.add(first.handle()));
        first.close();
        UdpSocket again;
        ASSERT_TRUE(again.open());
        const platform::SocketResult bound = again.bind(platform::kLoopbackAddress, port);
        EXPECT_TRUE(bound) << "errno " << bound.error();
    }
    stop = true;
    waiter.join();
}

}  // namespace
