/*
 * Tests the TCP/IP probes: turning a multi-string registry value into CR LF text, finding required
 * ports absent from a port list, checking every subkey under the Tcpip Interfaces key for port
 * filters and empty context lists, starting and stopping sockets, and RemovePortFiltering's
 * rewrite of the filter values. Registry contents are written as .reg snippets through
 * WorkstationBuilder, and ScopedWorkstation makes them the registry the probes read. The rewrite
 * tests compare the registry file on disk before and after with ChangedLines, so any change
 * outside the written values shows up as a difference.
 */
#include "probes/tcpip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <vector>

#include "platform/errors.h"
#include "platform/platform.h"
#include "probe_fixtures.h"
#include "registry_diff.h"

namespace rudoz {
namespace {

using testing::ChangedLines;
using testing::Hex7;
using testing::MultiSz;
using testing::ScopedWorkstation;
using testing::WorkstationBuilder;

// Opening bracket and path of the interfaces key; Interface appends a subkey name and the closing
// bracket.
const std::string kInterfaces =
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces";

// An interface subkey with its value lines.
std::string Interface(const std::string& name, const std::string& values) {
  return kInterfaces + "\\" + name + "]\n" + values;
}
// Each helper makes one value line in .reg form. The data must already be formatted, for example
// by MultiSz or Hex7.
std::string Tcp(const std::string& data) { return "\"TCPAllowedPorts\"=" + data + "\n"; }
std::string Udp(const std::string& data) { return "\"UDPAllowedPorts\"=" + data + "\n"; }
std::string Contexts(const std::string& data) { return "\"NTEContextList\"=" + data + "\n"; }

std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(MultiSzToText, OneLinePerEntry) {
  // 12 bytes: two NUL-terminated entries plus the closing NUL. Each NUL becomes CR LF, so the
  // closing NUL yields the final empty line.
  EXPECT_EQ(MultiSzToText(Bytes(std::string("2638\0"
                                            "46210\0\0",
                                            12)),
                          12),
            "2638\r\n46210\r\n\r\n");
  EXPECT_EQ(MultiSzToText(Bytes("a,b"), 3), "a\r\nb");  // a comma splits an entry too
  // A lone 0 entry gives a 0 line followed by an empty line, the text the SingleZero case below
  // treats as permitting every port.
  EXPECT_EQ(MultiSzToText(Bytes(std::string("0\0\0", 3)), 3), "0\r\n\r\n");
  // The length limits the read: 2 keeps two bytes, and zero or a negative length gives empty text.
  EXPECT_EQ(MultiSzToText(Bytes("abc"), 2), "ab");
  EXPECT_EQ(MultiSzToText(Bytes("abc"), 0), "");
  EXPECT_EQ(MultiSzToText(Bytes("abc"), -5), "");
}

TEST(MultiSzToText, NeverReadsPastTheBuffer) {
  // A buffer with no NUL at all yields text of exactly its length, so no terminator is looked for
  // beyond it.
  std::vector<std::uint8_t> buffer(kTcpIpValueBufferSize, '7');
  EXPECT_EQ(MultiSzToText(buffer, static_cast<long>(buffer.size())).size(), buffer.size());
  // A length far larger than the 4-byte span is cut to the span, giving exactly its four
  // characters.
  EXPECT_EQ(MultiSzToText(std::span(buffer).first(4), 1 << 20), "7777");
}

// One CollectBlockedPorts input: text in the form MultiSzToText produces, the letter put before
// each absent port, which port table to use, and the expected result and list.
struct CollectCase {
  const char* name;
  friend void PrintTo(const CollectCase& c, std::ostream* os) { *os << c.name; }
  std::string text;
  char prefix;
  bool udp;
  bool expected;
  std::string blocked;
};

class CollectBlockedPortsTest : public ::testing::TestWithParam<CollectCase> {};

TEST_P(CollectBlockedPortsTest, Answers) {
  const CollectCase& c = GetParam();
  // Starting from a non-empty value shows that blocked is replaced, not appended to, in every
  // case.
  std::string blocked = "stale";
  bool result = c.udp ? CollectBlockedPorts(c.text, NeededUdpPorts, c.prefix, blocked)
                      : CollectBlockedPorts(c.text, NeededTcpPorts, c.prefix, blocked);
  EXPECT_EQ(result, c.expected);
  EXPECT_EQ(blocked, c.blocked);
}

// The cases expect the following. No lines, only empty lines or a lone 0 line permit every port,
// but a 0 among ports does not. Lines are compared exactly, so padding or a leading zero does not
// match the port. A bare LF also ends a line. Absent ports are prefixed and joined by comma and
// space.
INSTANTIATE_TEST_SUITE_P(Cases, CollectBlockedPortsTest,
                         ::testing::Values(CollectCase{"NoLines", "", 'T', false, true, ""},
                                           CollectCase{"OnlyEmptyLines", "\r\n\r\n\r\n", 'T', false, true, ""},
                                           CollectCase{"SingleZero", "0\r\n\r\n", 'T', false, true, ""},
                                           CollectCase{"AllListed", "46213\r\n2638\r\n46211\r\n46210\r\n46212\r\n\r\n",
                                                       'T', false, true, ""},
                                           CollectCase{"SomeMissing", "2638\r\n46210\r\n\r\n", 'T', false, false,
                                                       "T46211, T46212, T46213"},
                                           CollectCase{"ZeroAmongOthers", "0\r\n2638\r\n\r\n", 'T', false, false,
                                                       "T46210, T46211, T46212, T46213"},
                                           CollectCase{"UdpMissing", "53\r\n\r\n", 'U', true, false, "U2638"},
                                           CollectCase{"LeadingZeroDiffers", "02638\r\n", 'U', true, false, "U2638"},
                                           CollectCase{"BlankLineStays", " \r\n", 'U', true, false, "U2638"},
                                           CollectCase{"BlankPaddedDiffers", " 2638\r\n", 'U', true, false, "U2638"},
                                           CollectCase{"SingleZeroWithBlank", "0 \r\n", 'U', true, false, "U2638"},
                                           CollectCase{"BareLineFeeds", "2638\n\n", 'U', true, true, ""}),
                         [](const auto& p) { return std::string(p.param.name); });

// A registry snippet, with the answer and the blocked text CheckPortFiltering should give for it.
struct FilterCase {
  const char* name;
  friend void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }
  std::string reg;
  bool expected;
  std::string blocked;
};

class CheckPortFilteringTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(CheckPortFilteringTest, Answers) {
  const FilterCase& c = GetParam();
  WorkstationBuilder b;
  b.Reg(c.reg);
  ScopedWorkstation ws(b);
  std::string blocked = "stale";
  EXPECT_EQ(CheckPortFiltering(blocked), c.expected);
  EXPECT_EQ(blocked, c.blocked);
}

// Five TCP ports that, with 2638 over UDP, the cases treat as the complete required set; kSomeTcp
// leaves out 46211 to 46213.
const std::string kAllTcp = MultiSz({"2638", "46210", "46211", "46212", "46213"});
const std::string kSomeTcp = MultiSz({"2638", "46210"});

// The cases expect the following. A missing key, an interface without filter values, a 0 list or a
// complete list permit everything. A value of zero or one byte blocks the whole protocol, reported
// as "All TCP Ports" or "All UDP Ports". Three NUL bytes are empty entries and permit all. A
// REG_BINARY value is parsed rather than rejected. An empty UDP value is still reported after
// absent TCP ports, though a UDP port list then is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckPortFilteringTest,
    ::testing::Values(
        FilterCase{"NoInterfacesKey", "", true, ""},
        FilterCase{"InterfaceWithoutFilters", Interface("{A}", Contexts(MultiSz({"0x2"}))), true, ""},
        FilterCase{"ZeroPermitsAll", Interface("{A}", Tcp(MultiSz({"0"})) + Udp(MultiSz({"0"}))), true, ""},
        FilterCase{"EverythingListed", Interface("{A}", Tcp(kAllTcp) + Udp(MultiSz({"2638"}))), true, ""},
        FilterCase{"TcpOneByte", Interface("{A}", Tcp(Hex7(std::string(1, '\0')))), false, "All TCP Ports"},
        FilterCase{"TcpNoBytes", Interface("{A}", Tcp("hex(7):")), false, "All TCP Ports"},
        FilterCase{"BothEmpty", Interface("{A}", Tcp("hex(7):") + Udp(Hex7(std::string(1, '\0')))), false,
                   "All TCP Ports, All UDP Ports"},
        FilterCase{"UdpEmptyAlone", Interface("{A}", Udp("hex(7):")), false, "All UDP Ports"},
        // The UDP list of an interface whose TCP list blocks is not examined.
        FilterCase{"TcpMissingPorts", Interface("{A}", Tcp(kSomeTcp) + Udp(MultiSz({"53"}))), false,
                   "T46211, T46212, T46213"},
        FilterCase{"TcpMissingAndUdpEmpty", Interface("{A}", Tcp(kSomeTcp) + Udp("hex(7):")), false,
                   "T46211, T46212, T46213, All UDP Ports"},
        FilterCase{"UdpMissing2638", Interface("{A}", Tcp(kAllTcp) + Udp(MultiSz({"53"}))), false, "U2638"},
        FilterCase{"EmptyEntriesPermitAll", Interface("{A}", Tcp(Hex7(std::string(3, '\0')))), true, ""},
        FilterCase{"BinaryListReadRaw", Interface("{A}", Tcp("hex:32,36,33,38,00,00")), false,
                   "T46210, T46211, T46212, T46213"},
        // Only the first interface that blocks something is reported.
        FilterCase{
            "FirstBlockingInterfaceWins",
            Interface("{A}", Tcp(kAllTcp)) + Interface("{B}", Udp(MultiSz({"53"}))) + Interface("{C}", Tcp("hex(7):")),
            false, "U2638"}),
    [](const auto& p) { return std::string(p.param.name); });

// Value lines for interface {A} and the exact text of the registry error expected.
struct ReadErrorCase {
  const char* name;
  friend void PrintTo(const ReadErrorCase& c, std::ostream* os) { *os << c.name; }
  std::string values;
  std::string message;
};

class RegistryReadErrorTest : public ::testing::TestWithParam<ReadErrorCase> {};

// A value of the wrong type, or too large for the read buffer, ends the probe with a clear
// registry error; nothing is read past the buffer.
TEST_P(RegistryReadErrorTest, Raises) {
  const ReadErrorCase& c = GetParam();
  WorkstationBuilder b;
  b.Reg(Interface("{A}", c.values));
  ScopedWorkstation ws(b);
  // Passes only if the probe throws ERegistryException with the expected text. Any other exception
  // escapes and gtest fails the test.
  auto expectError = [&](auto&& probe) {
    try {
      probe();
      ADD_FAILURE() << "no error";
    } catch (const platform::ERegistryException& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  };
  // Context-list cases go to IsTcpIpBound, which reads NTEContextList; all others go to
  // CheckPortFiltering, which reads the port lists.
  if (c.values.find("NTEContextList") != std::string::npos) {
    expectError([] { IsTcpIpBound(); });
  } else {
    expectError([] {
      std::string blocked;
      CheckPortFiltering(blocked);
    });
  }
}

// Hex7 sizes count ANSI bytes: 2049 characters give the 2049 bytes in the message, one over the
// 2048 that can be read. ContextsTooLarge instead holds 5000 raw zero bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryReadErrorTest,
    ::testing::Values(
        ReadErrorCase{"TcpAsString", Tcp("\"2638\""), "Invalid data type for 'TCPAllowedPorts'"},
        ReadErrorCase{"UdpAsDword", Tcp(MultiSz({"0"})) + Udp("dword:00000a4e"),
                      "Invalid data type for 'UDPAllowedPorts'"},
        ReadErrorCase{"ContextsAsExpandString", Contexts("hex(2):30,00,00,00"),
                      "Invalid data type for 'NTEContextList'"},
        ReadErrorCase{"TcpTooLarge", Tcp(Hex7(std::string(2049, '1'))),
                      "Registry value 'TCPAllowedPorts' is too large: 2049 bytes, at most 2048 bytes can be read"},
        ReadErrorCase{"ContextsTooLarge",
                      Contexts("hex:" +
                               [] {
                                 std::string h = "00";
                                 for (int i = 1; i < 5000; ++i) h += ",00";
                                 return h;
                               }()),
                      "Registry value 'NTEContextList' is too large: 5000 bytes, at most 2048 bytes can be read"}),
    [](const auto& p) { return std::string(p.param.name); });

// Counterpart of TcpTooLarge: exactly 2048 bytes is accepted. The five entries take 29 bytes (4+1,
// plus four times 5+1), and the remaining NULs read as empty entries.
TEST(CheckPortFiltering, ValueOfExactlyTheBufferSizeIsRead) {
  // 2048 bytes: "2638" and 46210-46213 padded with empty entries.
  std::string ansi = std::string(
      "2638\0"
      "46210\0"
      "46211\0"
      "46212\0"
      "46213\0",
      29);
  ansi += std::string(2048 - ansi.size(), '\0');
  WorkstationBuilder b;
  b.Reg(Interface("{A}", Tcp(Hex7(ansi))));
  ScopedWorkstation ws(b);
  std::string blocked;
  EXPECT_TRUE(CheckPortFiltering(blocked));
}

// A registry snippet and whether IsTcpIpBound should answer true for it.
struct BoundCase {
  const char* name;
  friend void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }
  std::string reg;
  bool expected;
};

class IsTcpIpBoundTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(IsTcpIpBoundTest, Answers) {
  WorkstationBuilder b;
  b.Reg(GetParam().reg);
  ScopedWorkstation ws(b);
  EXPECT_EQ(IsTcpIpBound(), GetParam().expected);
}

// The cases expect false only when some interface's NTEContextList has zero or one byte. Two NUL
// bytes, an absent value or an absent key all count as bound.
INSTANTIATE_TEST_SUITE_P(Cases, IsTcpIpBoundTest,
                         ::testing::Values(BoundCase{"NoInterfacesKey", "", true},
                                           BoundCase{"AllSound",
                                                     Interface("{A}", Contexts(MultiSz({"0x2"}))) +
                                                         Interface("{B}", Contexts(MultiSz({"0x3", "0x4"}))),
                                                     true},
                                           BoundCase{"WithoutTheValue", Interface("{A}", Tcp(MultiSz({"0"}))), true},
                                           BoundCase{"OneEmpty",
                                                     Interface("{A}", Contexts(MultiSz({"0x2"}))) +
                                                         Interface("{B}", Contexts(Hex7(std::string(1, '\0')))),
                                                     false},
                                           BoundCase{"NoBytes", Interface("{A}", Contexts("hex(7):")), false},
                                           BoundCase{"TwoBytes", Interface("{A}", Contexts(Hex7(std::string(2, '\0')))),
                                                     true}),
                         [](const auto& p) { return std::string(p.param.name); });

// Ini text for the sockets layer, whether StartWinsock is called first, and the expected answer.
struct SocketsCase {
  const char* name;
  friend void PrintTo(const SocketsCase& c, std::ostream* os) { *os << c.name; }
  std::string ini;
  bool start;
  bool expected;
};

class IsTcpIpWorkingTest : public ::testing::TestWithParam<SocketsCase> {};

TEST_P(IsTcpIpWorkingTest, Answers) {
  WorkstationBuilder b;
  b.Ini(GetParam().ini);
  ScopedWorkstation ws(b);
  if (GetParam().start) StartWinsock();
  EXPECT_EQ(IsTcpIpWorking(), GetParam().expected);
  // After StopWinsock every case must read as not working, so the answer follows the current start
  // state and not only the ini.
  StopWinsock();
  EXPECT_FALSE(IsTcpIpWorking());  // released
}

INSTANTIATE_TEST_SUITE_P(Cases, IsTcpIpWorkingTest,
                         ::testing::Values(SocketsCase{"Working", "", true, true},
                                           SocketsCase{"Broken", "[Network]\nSockets=broken\n", true, false},
                                           SocketsCase{"NotStarted", "", false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// One call must set every existing TCPAllowedPorts and UDPAllowedPorts under the interfaces key,
// including an empty one, to a single 0 entry. NTEContextList, other values, interfaces without
// filters and the same-named value on the Parameters key itself must stay as they are.
TEST(RemovePortFiltering, WritesAllPortsToEachExistingFilterAndNothingElse) {
  WorkstationBuilder b;
  b.Reg("; customer machine, exported 2008-12-03\n" +
        Interface("{A}", Contexts(MultiSz({"0x2"})) + Tcp(kSomeTcp) + Udp(MultiSz({"53"})) + "\"Other\"=\"x\"\n") +
        Interface("{B}", Udp("hex(7):")) + Interface("{C}", Contexts(MultiSz({"0x3"}))) +
        "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters]\n"
        "\"TCPAllowedPorts\"=" +
        kSomeTcp + "\n");
  ScopedWorkstation ws(b);
  // registry.reg in the builder's folder is read straight from the host, so the test sees exactly
  // what was written to disk.
  const std::string file = b.folder() + "/registry.reg";
  const std::string before = testing::ReadHostFile(file);

  EXPECT_TRUE(RemovePortFiltering());

  const std::string after = testing::ReadHostFile(file);
  // Hex7 form of '0', NUL, NUL: the one-entry list the filter cases treat as permitting
  // everything.
  const std::string allPorts = "hex(7):30,00,00,00,00,00";
  EXPECT_EQ(ChangedLines(before, after),
            (std::vector<std::string>{"-\"TCPAllowedPorts\"=" + kSomeTcp, "+\"TCPAllowedPorts\"=" + allPorts,
                                      "-\"UDPAllowedPorts\"=" + MultiSz({"53"}), "+\"UDPAllowedPorts\"=" + allPorts,
                                      "-\"UDPAllowedPorts\"=hex(7):", "+\"UDPAllowedPorts\"=" + allPorts}));
  // The values read back as the ANSI call reads them: '0', NUL, NUL, a multi-string.
  std::unique_ptr<platform::IRegistryKey> key;
  // Reading {B} through the platform registry checks the stored type and bytes, not just the text
  // line.
  ASSERT_EQ(platform::Registry().OpenKey(platform::RootKey::LocalMachine, std::string(kTcpIpInterfacesKey) + "\\{B}",
                                         platform::KEY_READ, key),
            platform::ERROR_SUCCESS);
  platform::RegData data;
  ASSERT_EQ(key->QueryValue("UDPAllowedPorts", data), platform::ERROR_SUCCESS);
  EXPECT_EQ(data.type, platform::REG_MULTI_SZ);
  EXPECT_EQ(data.bytes, (std::vector<std::uint8_t>{'0', 0, 0}));
  EXPECT_FALSE(key->ValueExists("TCPAllowedPorts"));  // never created
  // A fresh read of the folder sees the change, and the filter now permits everything.
  auto reopened = platform::Workstation::Open(b.folder());
  platform::ScopedPlatform scope(*reopened);
  std::string blocked;
  EXPECT_TRUE(CheckPortFiltering(blocked));
}

// Exports from the registry editor are UTF-16LE with CR LF line ends; the fix keeps that form
// and every line it does not write.
TEST(RemovePortFiltering, KeepsAUtf16ExportAsItWas) {
  // The text is built with LF ends; utf16 below turns it into a BOM-prefixed UTF-16LE export with
  // CR LF.
  const std::string text = "Windows Registry Editor Version 5.00\r\n\r\n" +
                           Interface("{A}", Contexts(MultiSz({"0x2"})) + Tcp(kSomeTcp) + "\"Note\"=\"keep me\"\n");
  auto utf16 = [](const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (std::size_t i = 0; i < ascii.size(); ++i) {
      // Adds a CR only before a bare LF, so lines that already end in CR LF, like the header's,
      // are not doubled.
      if (ascii[i] == '\n' && (i == 0 || ascii[i - 1] != '\r')) out += std::string("\r\0", 2);
      out += ascii[i];
      out += '\0';
    }
    return out;
  };
  // Skips the BOM and keeps every low byte. The texts are ASCII, so this recovers them for the
  // line comparison, with a CR left at each line end.
  auto ascii = [](const std::string& bytes) {
    std::string out;
    for (std::size_t i = 2; i < bytes.size(); i += 2) out += bytes[i];
    return out;
  };
  WorkstationBuilder b;
  b.Write();
  const std::string file = b.folder() + "/registry.reg";
  // The builder's file is overwritten with the UTF-16 export before the workstation is opened, so
  // the registry is parsed from that form.
  testing::WriteHostFile(file, utf16(text));
  auto ws = platform::Workstation::Open(b.folder());
  platform::ScopedPlatform scope(*ws);

  EXPECT_TRUE(RemovePortFiltering());

  const std::string after = testing::ReadHostFile(file);
  // The BOM must survive, showing the file was written back as UTF-16LE.
  ASSERT_EQ(after.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(ChangedLines(ascii(utf16(text)), ascii(after)),
            (std::vector<std::string>{"-\"TCPAllowedPorts\"=" + kSomeTcp + "\r",
                                      "+\"TCPAllowedPorts\"=hex(7):30,00,00,00,00,00\r"}));
}

// Without administrator rights in [User], the call still reports success and leaves the file
// unchanged.
TEST(RemovePortFiltering, WithoutAdministratorRightsWritesNothingAndSucceeds) {
  WorkstationBuilder b;
  b.Ini("[User]\nAdministrator=0\n").Reg(Interface("{A}", Tcp(kSomeTcp)));
  ScopedWorkstation ws(b);
  const std::string before = testing::ReadHostFile(b.folder() + "/registry.reg");
  EXPECT_TRUE(RemovePortFiltering());
  EXPECT_EQ(testing::ReadHostFile(b.folder() + "/registry.reg"), before);
}

// With no interfaces key there is nothing to rewrite, and the file stays byte for byte the same.
TEST(RemovePortFiltering, NoInterfacesKeyWritesNothing) {
  WorkstationBuilder b;
  b.Reg("[HKEY_LOCAL_MACHINE\\SOFTWARE\\X]\n\"A\"=\"b\"\n");
  ScopedWorkstation ws(b);
  const std::string before = testing::ReadHostFile(b.folder() + "/registry.reg");
  EXPECT_TRUE(RemovePortFiltering());
  EXPECT_EQ(testing::ReadHostFile(b.folder() + "/registry.reg"), before);
}

// A directory at the file's path makes the write fail, and the call must return false. Afterwards
// the old file is put back on disk, so the check shows the in-memory registry still holds the old
// filter.
TEST(RemovePortFiltering, AFailedWriteIsReportedAndKeepsTheOldRegistry) {
  WorkstationBuilder b;
  b.Reg(Interface("{A}", Tcp(kSomeTcp) + Udp(MultiSz({"53"}))));
  ScopedWorkstation ws(b);
  // The registry file can no longer be replaced: a directory stands in its place.
  const std::string file = b.folder() + "/registry.reg";
  const std::string before = testing::ReadHostFile(file);
  std::filesystem::remove(file);
  std::filesystem::create_directories(file + "/blocker");

  EXPECT_FALSE(RemovePortFiltering());

  std::filesystem::remove_all(file);
  testing::WriteHostFile(file, before);
  std::string blocked;
  EXPECT_FALSE(CheckPortFiltering(blocked));  // the in-memory registry kept the old filter too
  EXPECT_EQ(blocked, "T46211, T46212, T46213");
  // No temporary file may be left in the folder after the failed write.
  for (const auto& entry : std::filesystem::directory_iterator(b.folder()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace rudoz
