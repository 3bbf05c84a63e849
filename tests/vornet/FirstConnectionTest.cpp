// The guide's first example as its reader runs it: the server program, then
// the client program beside it, over UDP on 127.0.0.1. Both must end on
// their own, the server having printed the 42, and each process must keep a
// log of its own in the folder they share.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/UdpSocket.h"
#include "tests/support/ChildProcess.h"

namespace {

using quillow::test::ChildProcess;

// Generous: the two end within a second on an idle machine.
constexpr auto kRunLimit = std::chrono::seconds(60);

std::string fileText(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool holds(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

TEST(FirstConnectionExample, TheServerPrintsThe42AndEachProcessLogsToAFileOfItsOwn)
{
    // The server asks for its port by number. Held open here with address
    // reuse, the port cannot be handed to another test's socket meanwhile,
    // and the server's socket, the newer one, takes its datagrams.
    platform::UdpSocket holder;
    ASSERT_TRUE(holder.open() && holder.setReuseAddress() && holder.bind(platform::kAnyAddress, 0));
    const std::string port = std::to_string(holder.localPort());

    const std::filesystem::path folder = std::filesystem::current_path();
    std::filesystem::remove(folder / "server.log");
    std::filesystem::remove(folder / "client.log");
    const std::string serverOutput = (folder / "server-output.txt").string();
    const std::string clientOutput = (folder / "client-output.txt").string();
    ChildProcess server({QUILLOW_FIRST_CONNECTION_EXAMPLE, "server", port}, serverOutput);
    ASSERT_TRUE(server.started());
    ChildProcess client({QUILLOW_FIRST_CONNECTION_EXAMPLE, "127.0.0.1:" + port}, clientOutput);
    ASSERT_TRUE(client.started());

    const auto limit = std::chrono::steady_clock::now() + kRunLimit;
    while (!(server.exited() && client.exited()) && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(server.exited() && client.exited()) << server.output() << client.output();
    EXPECT_EQ(server.exitCode(), 0) << server.output();
    EXPECT_EQ(client.exitCode(), 0) << client.output();
    EXPECT_EQ(server.output(), "server: 42 arrived\n");

    const std::string serverLog = fileText(folder / "server.log");
    const std::string clientLog = fileText(folder / "client.log");
    EXPECT_TRUE(holds(serverLog, "incoming connection request from UDP")) << serverLog;
    EXPECT_FALSE(holds(serverLog, "peer accepted connection request")) << serverLog;
    EXPECT_TRUE(holds(clientLog, "peer accepted connection request")) << clientLog;
    EXPECT_FALSE(holds(clientLog, "incoming connection request")) << clientLog;
}

}  // namespace
