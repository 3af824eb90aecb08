#include "platform/workstation/registry_file.h"

#include <gtest/gtest.h>

#include "platform/errors.h"

namespace rudoz::platform {
namespace {

std::string Utf16File(std::string_view ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

std::vector<std::uint8_t> Bytes(std::initializer_list<int> v) {
  std::vector<std::uint8_t> out;
  for (int b : v) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

// An export as the registry editor writes it: UTF-16LE, CR LF, hex(7) data continued over lines.
constexpr std::string_view kExport =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\{A1}]\r\n"
    "\"TCPAllowedPorts\"=hex(7):32,00,36,00,33,00,38,00,00,00,34,00,36,00,32,00,31,\\\r\n"
    "  00,30,00,00,00,00,00\r\n"
    "\"EnableDHCP\"=dword:00000001\r\n"
    "; a technician's note\r\n"
    "\"Path\"=\"C:\\\\Program Files\\\\\\\"Q\\\"\"\r\n"
    "@=\"default\"\r\n"
    "\r\n"
    "[HKLM\\SOFTWARE\\Zone Labs\\ZoneAlarm]\r\n"
    "\"Blob\"=hex:01,ff\r\n";

TEST(RegistryFile, ReadsAnEditorExportInUtf16) {
  RegistryFile rf = RegistryFile::Parse(Utf16File(kExport), "registry.reg");
  EXPECT_EQ(rf.encoding(), RegistryFile::Encoding::Utf16Le);
  const std::string key =
      "hkey_local_machine\\system\\currentcontrolset\\services\\TCPIP\\Parameters\\Interfaces\\{a1}";
  ASSERT_TRUE(rf.KeyExists(key));
  const RegistryValue* ports = rf.FindValue(key, "tcpallowedports");
  ASSERT_NE(ports, nullptr);
  EXPECT_EQ(ports->type, REG_MULTI_SZ);
  EXPECT_EQ(ports->data.size(), 24u);  // "2638", "46210", end of list
  const RegistryValue* path = rf.FindValue(key, "Path");
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->type, REG_SZ);
  // "C:\Program Files\"Q"" as UTF-16 with its terminator
  EXPECT_EQ(path->data.size(), (std::string("C:\\Program Files\\\"Q\"").size() + 1) * 2);
  EXPECT_NE(rf.FindValue(key, ""), nullptr);
  EXPECT_EQ(rf.FindValue(key, "EnableDHCP")->data, Bytes({1, 0, 0, 0}));
  // Parents of listed keys exist; short root names are accepted.
  EXPECT_TRUE(rf.KeyExists("HKLM\\SYSTEM\\CurrentControlSet"));
  EXPECT_EQ(rf.SubKeys("HKEY_LOCAL_MACHINE\\SOFTWARE"), std::vector<std::string>{"Zone Labs"});
  EXPECT_EQ(rf.FindValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Zone Labs\\ZoneAlarm", "Blob")->data, Bytes({1, 0xff}));
}

TEST(RegistryFile, UnchangedFileIsWrittenBackByteForByte) {
  for (const std::string& bytes : {Utf16File(kExport), std::string(kExport)}) {
    RegistryFile rf = RegistryFile::Parse(bytes, "registry.reg");
    EXPECT_EQ(rf.Serialize(), bytes);
  }
}

TEST(RegistryFile, ChangingOneValueRewritesOnlyItsLines) {
  RegistryFile rf = RegistryFile::Parse(Utf16File(kExport), "registry.reg");
  const std::string key =
      "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\{A1}";
  rf.SetValue(key, "TCPAllowedPorts", REG_MULTI_SZ, Bytes({'0', 0, 0, 0, 0, 0}));
  std::string expected(kExport);
  std::size_t from = expected.find("\"TCPAllowedPorts\"");
  std::size_t to = expected.find("\"EnableDHCP\"");
  expected.replace(from, to - from, "\"TCPAllowedPorts\"=hex(7):30,00,00,00,00,00\r\n");
  EXPECT_EQ(rf.Serialize(), Utf16File(expected));
}

TEST(RegistryFile, NewValuesAndKeysAreAppendedInPlace) {
  RegistryFile rf = RegistryFile::Parse(std::string(kExport), "registry.reg");
  rf.SetValue("HKLM\\SOFTWARE\\Zone Labs\\ZoneAlarm", "InstallDirectory", REG_SZ, Bytes({'C', 0, ':', 0, 0, 0}));
  rf.SetValue("HKLM\\SOFTWARE\\New\\Key", "N", REG_DWORD, Bytes({0x2a, 0, 0, 0}));
  std::string out = rf.Serialize();
  EXPECT_NE(out.find("\"Blob\"=hex:01,ff\r\n\"InstallDirectory\"=\"C:\"\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\r\n[HKLM\\SOFTWARE\\New\\Key]\r\n\"N\"=dword:0000002a\r\n"), std::string::npos) << out;
  RegistryFile again = RegistryFile::Parse(out, "registry.reg");
  EXPECT_NE(again.FindValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\New\\Key", "n"), nullptr);
}

TEST(RegistryFile, Regedit4KeepsStringDataAsAnsiBytes) {
  std::string file =
      "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\X]\r\n\"M\"=hex(7):41,e9,00,42,00,00\r\n\"S\"=\"caf\xE9\"\r\n";
  RegistryFile rf = RegistryFile::Parse(file, "registry.reg");
  EXPECT_FALSE(rf.IsVersion5());
  // Stored as UTF-16 (Windows' own form): A, é, NUL, B, NUL, NUL.
  EXPECT_EQ(rf.FindValue("HKLM\\X", "M")->data, Bytes({'A', 0, 0xe9, 0, 0, 0, 'B', 0, 0, 0, 0, 0}));
  rf.SetValue("HKLM\\X", "M", REG_MULTI_SZ, Bytes({'0', 0, 0, 0, 0, 0}));
  EXPECT_EQ(rf.Serialize(),
            "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\X]\r\n\"M\"=hex(7):30,00,00\r\n\"S\"=\"caf\xE9\"\r\n");
}

// A key line "levels" names below HKEY_LOCAL_MACHINE.
std::string DeepKey(int levels) {
  std::string line = "[HKEY_LOCAL_MACHINE";
  for (int i = 0; i < levels; ++i) line += "\\k";
  return line + "]\n";
}

TEST(RegistryFile, KeysMayNestAsDeepAsWindowsAllows) {
  const RegistryFile rf = RegistryFile::Parse("REGEDIT4\n" + DeepKey(512), "ws/registry.reg");
  std::string path = "HKLM";
  for (int i = 0; i < 511; ++i) path += "\\K";
  EXPECT_TRUE(rf.KeyExists(path));
  EXPECT_EQ(rf.SubKeys(path), std::vector<std::string>{"k"});
  EXPECT_TRUE(rf.SubKeys(path + "\\k").empty());
}

struct BrokenCase {
  const char* name;
  std::string text;
  const char* message;
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class RegistryFileBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(RegistryFileBroken, NamesTheFileAndLine) {
  try {
    RegistryFile::Parse(GetParam().text, "ws/registry.reg");
    FAIL() << "parsed";
  } catch (const WorkstationError& e) {
    EXPECT_STREQ(e.what(), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryFileBroken,
    ::testing::Values(
        BrokenCase{"WrongHeader", "Windows Registry Editor Version 4.00\n",
                   "ws/registry.reg, line 1: not a registry export (expected \"Windows Registry Editor Version "
                   "5.00\" or \"REGEDIT4\")"},
        BrokenCase{"UnterminatedString", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=\"abc\n",
                   "ws/registry.reg, line 3: unterminated string"},
        BrokenCase{"BadHex", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=hex:01,zz\n",
                   "ws/registry.reg, line 3: bad hex byte 'zz'"},
        BrokenCase{"BadHexOnContinuation", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=hex:01,\\\n  0g\n",
                   "ws/registry.reg, line 3: bad hex byte '0g'"},
        BrokenCase{"BadDword", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:123456789\n",
                   "ws/registry.reg, line 3: bad dword (expected 1 to 8 hexadecimal digits)"},
        BrokenCase{"ValueBeforeKey", "REGEDIT4\n\"x\"=dword:1\n",
                   "ws/registry.reg, line 2: value line before the first key line"},
        BrokenCase{"OtherRoot", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n",
                   "ws/registry.reg, line 2: key outside HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT: "
                   "HKEY_CURRENT_USER\\A"},
        BrokenCase{"ContinuationAtEnd", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=hex:01,\\\n",
                   "ws/registry.reg, line 3: continuation line missing at the end of the file"},
        BrokenCase{"LineAfterAContinuation", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=hex:01,\\\n  02\n\"y\"=dword:\n",
                   "ws/registry.reg, line 5: bad dword (expected 1 to 8 hexadecimal digits)"},
        BrokenCase{"TooDeep", "REGEDIT4\n; deep\n" + DeepKey(513),
                   "ws/registry.reg, line 3: key nested deeper than 512 levels"},
        BrokenCase{"RootNameRunsOn", "REGEDIT4\n[HKEY_LOCAL_MACHINEX\\A]\n",
                   "ws/registry.reg, line 2: key outside HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT: "
                   "HKEY_LOCAL_MACHINEX\\A"},
        BrokenCase{"ShortRootNameRunsOn", "REGEDIT4\n[HKEY_CLASSES_ROOTS]\n",
                   "ws/registry.reg, line 2: key outside HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT: "
                   "HKEY_CLASSES_ROOTS"},
        BrokenCase{"OverlongUtf8", "Windows Registry Editor Version 5.00\n[HKLM\\A]\n\"x\"=\"\xC0\xAF\"\n",
                   "ws/registry.reg, line 3: the file is not valid UTF-8"},
        BrokenCase{"EncodedSurrogate", "Windows Registry Editor Version 5.00\n\n[HKLM\\\xED\xA0\x80]\n",
                   "ws/registry.reg, line 3: the file is not valid UTF-8"},
        BrokenCase{"BeyondUnicode", "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n\"\xF4\x90\x80\x80\"\n",
                   "ws/registry.reg, line 2: the file is not valid UTF-8"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rudoz::platform
