// The engine as a process: the server message log lines the verification pass scans, the
// connection cap, and clients that send garbage, vanish mid-message or open a thousand
// connections.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "dblog/server_logs.h"
#include "dbwire/wire.h"
#include "standins/db/db_fixture.h"

namespace rudoz::testing {
namespace {

using namespace rudoz::dbabi;

// Counts the entries in the process's /proc fd directory, which is its number of open descriptors.
// The leak test reads this for the engine's pid before and after the abuse and compares the two
// counts.
int OpenFds(pid_t pid) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    (void)e;
    ++n;
  }
  return n;
}

// Opens a bare TCP connection to the address on port 2638 without going through the client
// library, so the test can send bytes the library would never produce. It returns -1 when connect
// fails, and the caller checks for that.
int Dial(const std::string& address) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(2638);
  ::inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Every start attempt, good or failed, writes to the same log. After each run, FindStartupError
// must report the E. line of that attempt. After the good start it must return an empty string.
TEST(EngineLog, StartLinesAndStartFailuresAreWhatTheLogScanReads) {
  DbWorkstation ws;
  // A second database file is created first, so that the failing cases can separate a missing
  // file, a file the running engine already holds, and a clash with the running engine's name.
  ASSERT_EQ(ws.RunEngineProgram({"--create", "C:\\Data\\Shop\\Other.db", "--user", "dba", "x"}), 0);
  const pid_t engine = ws.SpawnEngine({"-n", "KVPR5SERVER1", kShopDb});
  ASSERT_GT(engine, 0);
  auto lines = ws.LogLines();
  // The log must hold at least four lines. The second line is the I. platform line and the last is
  // the started line.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[1].substr(0, 3), "I. ");
  EXPECT_NE(lines[1].find("Running on Windows XP Build 2600"), std::string::npos) << lines[1];
  EXPECT_NE(lines.back().find("Database server started at "), std::string::npos) << lines.back();
  EXPECT_EQ(FindStartupError(lines), "");

  // Each failed start appends its E. line after its own start lines.
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"-n", "MISSING", "C:\\Data\\Shop\\Missing.db"}, "Cannot open database file"},
      {{"-n", "SECOND", kShopDb}, "Share violation: another process may be using the file"},
      {{"-n", "KVPR5SERVER1", "C:\\Data\\Shop\\Other.db"}, "is already in use"},
      {{"-n", "THIRD", "C:\\Data\\Shop\\Other.db"}, "Unable to initialize requested communication links"},
  };
  // The cases run in order against the one engine that stays up: a missing file, the shop file
  // under a new name, the other file under the running engine's name, and the other file under a
  // fresh name.
  for (const auto& c : cases) {
    // Exit code 1 marks a failed start. The streamed text only labels the failure in the test
    // output.
    EXPECT_EQ(ws.RunEngineProgram(c.args), 1) << c.error;
    const std::string found = FindStartupError(ws.LogLines());
    EXPECT_EQ(found.substr(0, 3), "E. ") << c.error;
    EXPECT_NE(found.find(c.error), std::string::npos) << found;
  }
  ::kill(engine, SIGTERM);
  int status = 0;
  ::waitpid(engine, &status, 0);
  // SIGTERM must end the engine with exit status 0 and leave a final stopped line in the log.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(ws.LogLines().back().find("Database server stopped"), std::string::npos);
}

// -gm 2 limits the engine to two connections, so the third connect gets -102. After a disconnects,
// the same Conn c must be able to connect.
TEST(EngineClients, ConnectionsBeyondTheCapAreRefusedWithTheirOwnCode) {
  DbWorkstation ws;
  ASSERT_GT(ws.SpawnEngine({"-gm", "2", "-n", "KVPR5SERVER1", kShopDb}), 0);
  Conn a, b, c;
  EXPECT_EQ(Lib().connect(&a.ca, ShopConnectString().c_str()), 1);
  EXPECT_EQ(Lib().connect(&b.ca, ShopConnectString().c_str()), 1);
  Lib().connect(&c.ca, ShopConnectString().c_str());
  EXPECT_EQ(c.ca.sqlcode, -102);
  EXPECT_EQ(c.Message(), "Database server connection limit exceeded");
  Lib().disconnect(&a.ca, nullptr);
  // This pause gives the engine time to release the dropped connection before c retries.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(Lib().connect(&c.ca, ShopConnectString().c_str()), 1) << c.Message();
}

TEST(EngineClients, GarbageHalfMessagesAndAThousandConnectionsLeaveItServingWithoutLeaks) {
  DbWorkstation ws;
  const pid_t engine = ws.SpawnEngine({"-n", "KVPR5SERVER1", kShopDb});
  ASSERT_GT(engine, 0);
  {
    Conn warm;  // the first connection opens SQLite's files for good
    ASSERT_EQ(Lib().connect(&warm.ca, ShopConnectString().c_str()), 1);
  }
  // The wait lets the engine finish closing the warm connection, so that connection is not counted
  // in the baseline.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const int baseline = OpenFds(engine);

  const std::string frames[] = {
      std::string("\xFF\xFF\xFF\xFF\x04", 5),                    // longer than any message
      std::string("\x03\x00\x00\x00\xC8xyz", 8),                 // unknown type
      std::string("\x06\x00\x00\x00\x04\x09\x00\x00\x00s", 10),  // a Prepare whose text is cut short
      std::string("\x10\x00\x00\x00\x06\x01", 6),                // the header promises more than comes
      "GET / HTTP/1.0\r\n\r\n",
  };
  // Each frame goes over its own raw connection, which is closed straight after the send. The
  // engine therefore sees bad input followed by an abrupt hang-up.
  for (const auto& bytes : frames) {
    const int fd = Dial(ws.address());
    ASSERT_GE(fd, 0);
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ::close(fd);
  }
  std::vector<int> many;
  // A thousand connections are opened and all held open at once. None may be refused before any of
  // them is closed.
  for (int i = 0; i < 1000; ++i) {
    const int fd = Dial(ws.address());
    if (fd >= 0) many.push_back(fd);
  }
  EXPECT_EQ(many.size(), 1000u);
  for (int fd : many) ::close(fd);

  // Still serving, and back to its descriptors of before.
  Conn c;
  EXPECT_EQ(Lib().connect(&c.ca, ShopConnectString().c_str()), 1) << c.Message();
  Lib().disconnect(&c.ca, nullptr);
  int now = 0;
  // Polls up to 100 times, 50 ms apart, which is about five seconds. This gives the engine time to
  // catch up with the closed sockets before the count is compared.
  for (int i = 0; i < 100 && (now = OpenFds(engine)) > baseline; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_LE(now, baseline);
  // Signal 0 only checks that the engine process still exists.
  EXPECT_EQ(::kill(engine, 0), 0);
}

// The second workstation maps SERVER1 to the first one's address. Even so, a connect to that
// address by engine name must fail with engine-not-running, and find_engine must return 0. Only
// after RUDOZ_WORKSTATION names the first folder does the connect succeed.
TEST(EngineClients, ACopyOfTheWorkstationNeverReachesTheOthersEngine) {
  DbWorkstation first;
  ASSERT_GT(first.SpawnEngine({"-n", "KVPR5SERVER1", kShopDb}), 0);
  // The same machine copied elsewhere: same host table, same engine name, another folder.
  DbWorkstation second("SERVER1=" + first.address() + "\n");
  {
    Conn c;
    Lib().connect(
        &c.ca,
        ("eng=KVPR5SERVER1;commlinks=tcpip{host=" + first.address() + ";to=1};uid=dba;pwd=wrtFeqhnzbol").c_str());
    EXPECT_EQ(c.ca.sqlcode, SQLE_ENGINE_NOT_RUNNING);
    EXPECT_EQ(Lib().find_engine(&c.ca, "KVPR5SERVER1"), 0);
  }
  ::setenv("RUDOZ_WORKSTATION", first.folder().c_str(), 1);
  Conn c;
  EXPECT_EQ(Lib().connect(&c.ca, ShopConnectString(1).c_str()), 1) << c.Message();
}

}  // namespace
}  // namespace rudoz::testing
