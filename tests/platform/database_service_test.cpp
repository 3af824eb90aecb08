// The machine's database service and its silent hosts: real processes and real sockets.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include "platform/workstation/workstation.h"
#include "support/workstation_builder.h"

namespace rudoz::platform {
namespace {

using rudoz::testing::WorkstationBuilder;

// A Windows-style path inside the built workstation; HostPath gives the real file it maps to.
constexpr char kProgram[] = "C:\\DB\\engine.exe";

// A stand-in engine: a shell script that reports (or not) on the descriptor it is given.
void WriteProgram(WorkstationBuilder& b, const std::string& body) {
  b.File(kProgram, "#!/bin/sh\n" + body + "\n");
  // The files exist on the host only after Write, so the chmod must follow it.
  b.Write();
  ::chmod(b.HostPath(kProgram).c_str(), 0755);
}

// kill with signal 0 only tests whether the process exists. The pid > 0 check keeps -1 or 0, which
// kill would treat as process groups, from counting as alive.
bool Alive(long pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0; }

// A loopback address no other test uses.
std::string OwnAddress() {
  static std::atomic<int> n{0};
  std::ostringstream out;
  out << "127." << (1 + ::getpid() % 250) << "." << (1 + (::getpid() / 250) % 250) << "." << (200 + n++ % 50);
  return out.str();
}

TEST(DatabaseService, StartsOnceAtItsFirstNeedAndEndsWithTheMachine) {
  struct Case {
    const char* name;
    const char* body;  // the program's script; "$@" are the plan's arguments
    bool planned;
    bool serving;
  } cases[] = {
      {"reports and serves", "[ \"$1\" = -n ] || exit 3\necho 1 >&$RUDOZ_READY_FD\nexec sleep 60", true, true},
      {"ends before reporting", "exit 1", true, false},
      {"no service running", "echo 1 >&$RUDOZ_READY_FD\nexec sleep 60", false, false},
  };
  // The first script exits 3 unless its first argument is -n, then reports and becomes sleep, so
  // the pid stays the engine's. The third script would report but has no plan, so it must not
  // serve.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkstationBuilder b;
    WriteProgram(b, c.body);
    auto ws = b.Open();
    int asked = 0;
    // The plan is asked once, at the first EnsureDatabaseService; the second call reuses that
    // outcome.
    ws->SetDatabaseServicePlan([&]() -> std::optional<DatabaseServiceEngine> {
      ++asked;
      if (!c.planned) return std::nullopt;
      return DatabaseServiceEngine{kProgram, {"-n", "KVPR5SERVER1        Shop", "C:\\Data\\Shop\\Shop.db"}};
    });
    EXPECT_EQ(ws->DatabaseServicePid(), -1) << "nothing runs before it is needed";
    EXPECT_EQ(ws->EnsureDatabaseService(), c.serving);
    EXPECT_EQ(ws->EnsureDatabaseService(), c.serving);
    EXPECT_EQ(asked, 1);
    const long pid = ws->DatabaseServicePid();
    EXPECT_EQ(Alive(pid), c.serving);
    // Destroying the workstation must end the engine process.
    ws.reset();
    EXPECT_FALSE(Alive(pid)) << "the engine ends with the machine";
  }
}

TEST(DatabaseService, AMachineWithoutAPlanStartsNothing) {
  WorkstationBuilder b;
  auto ws = b.Open();
  // Without a plan, EnsureDatabaseService fails and no pid is recorded.
  EXPECT_FALSE(ws->EnsureDatabaseService());
  EXPECT_EQ(ws->DatabaseServicePid(), -1);
}

TEST(SilentHosts, AcceptConnectionsAndNeverAnswerWhileTheMachineLives) {
  const std::string quiet = OwnAddress(), plain = OwnAddress();
  WorkstationBuilder b;
  // The Silent flag after the comma marks QUIET, and the lookup of lowercase quiet returns the
  // address alone.
  b.Ini("[Hosts]\nQUIET=" + quiet + " , Silent\nPLAIN=" + plain + "\n");
  auto ws = b.Open();
  // 0x0202 asks for version 2.2 of the sockets interface, and 0 means success.
  ASSERT_EQ(ws->Sockets().Startup(0x0202), 0);
  EXPECT_EQ(ws->Sockets().GetHostByName("quiet")->addresses, std::vector<std::string>{quiet});
  ws->KeepSilentHosts();

  // Returns the socket and whether connect succeeded; the caller closes the socket either way.
  auto connectTo = [](const std::string& address) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(kDatabasePort);
    ::inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    return std::pair{fd, ok};
  };
  auto [fd, connected] = connectTo(quiet);
  ASSERT_TRUE(connected);
  // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE in the test process.
  ASSERT_EQ(::send(fd, "hello", 5, MSG_NOSIGNAL), 5);
  pollfd p{fd, POLLIN, 0};
  // poll returning 0 after 300 ms means that neither data nor a hangup arrived.
  EXPECT_EQ(::poll(&p, 1, 300), 0) << "a silent host never answers";
  ::close(fd);

  auto [plainFd, plainConnected] = connectTo(plain);
  EXPECT_FALSE(plainConnected) << "only silent hosts get a listener";
  ::close(plainFd);

  ws.reset();
  auto [afterFd, afterConnected] = connectTo(quiet);
  EXPECT_FALSE(afterConnected) << "the listener goes with the machine";
  ::close(afterFd);
}

}  // namespace
}  // namespace rudoz::platform
