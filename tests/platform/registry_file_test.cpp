/*
 * Tests the registry export reader and writer against text as the registry editor writes it. Parse
 * takes the raw bytes and a file name that error messages begin with, tells UTF-16LE from byte
 * text by the header, and builds keys whose lookups ignore letter case and accept HKLM for
 * HKEY_LOCAL_MACHINE; FindValue, Values, SubKeys and KeyExists read from the result. Serialize
 * returns unchanged lines byte for byte, while SetValue rewrites only the lines of the value it
 * touches or appends new values and keys. Malformed files throw WorkstationError naming file and
 * line.
 */
#include "platform/workstation/registry_file.h"

#include <gtest/gtest.h>

#include "platform/errors.h"

namespace rudoz::platform {
namespace {

// Turns ASCII text into UTF-16LE with its byte-order mark, two bytes per character with a zero
// high byte; used only with the ASCII export.
std::string Utf16File(std::string_view ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// Lets expected data be written as a literal list; each value keeps only its low 8 bits.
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
  // The key is spelt in other letter cases than in the file, so key and value lookups both fold
  // case.
  const std::string key =
      "hkey_local_machine\\system\\currentcontrolset\\services\\TCPIP\\Parameters\\Interfaces\\{a1}";
  ASSERT_TRUE(rf.KeyExists(key));
  const std::optional<RegistryValue> ports = rf.FindValue(key, "tcpallowedports");
  ASSERT_TRUE(ports.has_value());
  EXPECT_EQ(ports->type, REG_MULTI_SZ);
  // A multi-string is held as UTF-16: '2638' and '46210' with their terminators plus the closing
  // empty string make 5 + 6 + 1 = 12 characters of 2 bytes, 24.
  EXPECT_EQ(ports->data.size(), 24u);  // "2638", "46210", end of list
  const std::optional<RegistryValue> path = rf.FindValue(key, "Path");
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(path->type, REG_SZ);
  // "C:\Program Files\"Q"" as UTF-16 with its terminator
  EXPECT_EQ(path->data.size(), (std::string("C:\\Program Files\\\"Q\"").size() + 1) * 2);
  // The empty name is the default value, written as '@' in the file.
  EXPECT_TRUE(rf.FindValue(key, "").has_value());
  // Dword data is held as four little-endian bytes.
  EXPECT_EQ(rf.FindValue(key, "EnableDHCP")->data, Bytes({1, 0, 0, 0}));
  // Parents of listed keys exist; short root names are accepted.
  EXPECT_TRUE(rf.KeyExists("HKLM\\SYSTEM\\CurrentControlSet"));
  // Only direct children are listed, spelt as in the file.
  EXPECT_EQ(rf.SubKeys("HKEY_LOCAL_MACHINE\\SOFTWARE"), std::vector<std::string>{"Zone Labs"});
  EXPECT_EQ(rf.FindValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Zone Labs\\ZoneAlarm", "Blob")->data, Bytes({1, 0xff}));
}

// The same export as UTF-16 and as UTF-8 text; neither comes back altered.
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
  // Replacing the multi-string with a single '0' collapses the two continued lines into one; every
  // other line keeps its bytes and the file stays UTF-16.
  rf.SetValue(key, "TCPAllowedPorts", REG_MULTI_SZ, Bytes({'0', 0, 0, 0, 0, 0}));
  std::string expected(kExport);
  std::size_t from = expected.find("\"TCPAllowedPorts\"");
  std::size_t to = expected.find("\"EnableDHCP\"");
  // The expectation swaps just the value's span, up to the next value line, in the plain text.
  expected.replace(from, to - from, "\"TCPAllowedPorts\"=hex(7):30,00,00,00,00,00\r\n");
  EXPECT_EQ(rf.Serialize(), Utf16File(expected));
}

TEST(RegistryFile, NewValuesAndKeysAreAppendedInPlace) {
  RegistryFile rf = RegistryFile::Parse(std::string(kExport), "registry.reg");
  // UTF-16 string data ('C:' and its terminator) is written as a quoted string without the
  // terminator, right after the last line of its key's block.
  rf.SetValue("HKLM\\SOFTWARE\\Zone Labs\\ZoneAlarm", "InstallDirectory", REG_SZ, Bytes({'C', 0, ':', 0, 0, 0}));
  // A key not in the file gets its own block, under the root spelling the caller used, with the
  // dword in eight lower-case hex digits.
  rf.SetValue("HKLM\\SOFTWARE\\New\\Key", "N", REG_DWORD, Bytes({0x2a, 0, 0, 0}));
  std::string out = rf.Serialize();
  EXPECT_NE(out.find("\"Blob\"=hex:01,ff\r\n\"InstallDirectory\"=\"C:\"\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\r\n[HKLM\\SOFTWARE\\New\\Key]\r\n\"N\"=dword:0000002a\r\n"), std::string::npos) << out;
  // The appended text parses again, and its value name matches without letter case.
  RegistryFile again = RegistryFile::Parse(out, "registry.reg");
  EXPECT_TRUE(again.FindValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\New\\Key", "n").has_value());
}

// In a REGEDIT4 file string data is one byte per character in the file but held as UTF-16, so
// bytes are widened on reading and narrowed on writing.
TEST(RegistryFile, Regedit4KeepsStringDataAsAnsiBytes) {
  std::string file =
      "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\X]\r\n\"M\"=hex(7):41,e9,00,42,00,00\r\n\"S\"=\"caf\xE9\"\r\n";
  RegistryFile rf = RegistryFile::Parse(file, "registry.reg");
  EXPECT_FALSE(rf.IsVersion5());
  // Stored as UTF-16 (Windows' own form): A, é, NUL, B, NUL, NUL.
  EXPECT_EQ(rf.FindValue("HKLM\\X", "M")->data, Bytes({'A', 0, 0xe9, 0, 0, 0, 'B', 0, 0, 0, 0, 0}));
  // Narrowing on write: '0', NUL, NUL in six bytes becomes the three bytes 30,00,00.
  rf.SetValue("HKLM\\X", "M", REG_MULTI_SZ, Bytes({'0', 0, 0, 0, 0, 0}));
  EXPECT_EQ(rf.Serialize(),
            "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\X]\r\n\"M\"=hex(7):30,00,00\r\n\"S\"=\"caf\xE9\"\r\n");
}

// A value listed again (in any letter case, in the same block or in a later block of the same
// key) takes the place of the first listing with the later data, as an import does; the file
// itself is written back unchanged. Large keys are indexed differently from small ones: both.
TEST(RegistryFile, ValueListedTwiceKeepsItsPlaceWithTheLaterData) {
  for (int count : {3, 200}) {
    std::string file = "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n";
    for (int i = 0; i < count; ++i) file += "\"v" + std::to_string(i) + "\"=dword:" + std::to_string(i) + "\r\n";
    // A duplicate V1 in the same block, then after key B a second block for hklm\a that relists v0
    // as a string and V1 again.
    file += "\"V1\"=dword:aa\r\n[HKEY_LOCAL_MACHINE\\B]\r\n[hklm\\a]\r\n\"v0\"=\"zero\"\r\n\"V1\"=dword:bb\r\n";
    RegistryFile rf = RegistryFile::Parse(file, "registry.reg");
    EXPECT_EQ(rf.Serialize(), file);
    const std::vector<RegistryValue> values = rf.Values("HKLM\\A");
    // Duplicates collapse, so the count is the number of distinct names; each keeps the position
    // of its first listing but the spelling, type and data of its last, so v1 becomes 'V1' with
    // 0xbb.
    ASSERT_EQ(values.size(), static_cast<std::size_t>(count)) << count;
    EXPECT_EQ(values[0].name, "v0");
    EXPECT_EQ(values[0].type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(values[1].name, "V1");
    EXPECT_EQ(values[1].data, Bytes({0xbb, 0, 0, 0}));
    EXPECT_EQ(values[2].name, "v2");
    EXPECT_EQ(values[count - 1].name, "v" + std::to_string(count - 1));
    EXPECT_EQ(rf.FindValue("HKLM\\A", "v1")->data, Bytes({0xbb, 0, 0, 0}));
    // Names run v0 to v(count-1), so v(count) is absent.
    EXPECT_FALSE(rf.FindValue("HKLM\\A", "v" + std::to_string(count)).has_value());
    // A value set afterwards is found with the others, and a changed one keeps its place.
    rf.SetValue("HKLM\\A", "New", REG_DWORD, Bytes({7, 0, 0, 0}));
    // v2 is overwritten where it stands, at index 2, and v0 keeps the REG_SZ type from the later
    // block.
    rf.SetValue("HKLM\\A", "v2", REG_DWORD, Bytes({9, 0, 0, 0}));
    EXPECT_EQ(rf.FindValue("HKLM\\A", "NEW")->data, Bytes({7, 0, 0, 0}));
    EXPECT_EQ(rf.Values("HKLM\\A")[2].data, Bytes({9, 0, 0, 0}));
    EXPECT_EQ(rf.FindValue("HKLM\\A", "v0")->type, static_cast<DWORD>(REG_SZ));
  }
}

// Names whose hashes collide are still told apart, and merged only when they are the same name.
TEST(RegistryKeys, ValuesWithEqualHashesAreToldApartByName) {
  // Seven listings under one hash, repeating names in other letter cases, so merging has to
  // compare folded names, not hashes.
  const std::vector<std::string> names = {"a", "b", "A", "c", "B", "a", "d"};
  RegistryKeys::Key key;
  // Every value gets hash 42 and entry 100 plus its index, so an entry maps back to its name by
  // subtracting 100.
  for (std::size_t i = 0; i < names.size(); ++i) key.AddValue(42, static_cast<int>(100 + i));
  // Finish merges listings of one name, asking the callback for the folded name of the entry
  // currently at a position; each name keeps its first position with its last entry: a at 0 takes
  // 105, b at 1 takes 104, c at 2 is 103, d at 3 is 106.
  key.Finish([&](std::size_t position) {
    return FoldCase(names[static_cast<std::size_t>(key.valueEntries[position]) - 100]);
  });
  // a, b, c, d in their first places; a's and b's entries are their last listings.
  EXPECT_EQ(key.valueEntries, (std::vector<int>{105, 104, 103, 106}));
  // Lookup takes the hash and a callback saying whether the entry at a position is the wanted
  // name, and returns that position or npos.
  const auto find = [&](const std::string& name) {
    return key.Lookup(42, [&](std::size_t position) {
      return FoldCase(names[static_cast<std::size_t>(key.valueEntries[position]) - 100]) == FoldCase(name);
    });
  };
  // B finds b at position 1 although every entry shares hash 42; e shares the hash but no name, so
  // npos.
  EXPECT_EQ(find("B"), 1u);
  EXPECT_EQ(find("d"), 3u);
  EXPECT_EQ(find("e"), std::string::npos);
}

// A key line "levels" names below HKEY_LOCAL_MACHINE.
std::string DeepKey(int levels) {
  // Each level adds one component 'k' below the root, so DeepKey(512) gives 512 levels.
  std::string line = "[HKEY_LOCAL_MACHINE";
  for (int i = 0; i < levels; ++i) line += "\\k";
  return line + "]\n";
}

TEST(RegistryFile, KeysMayNestAsDeepAsWindowsAllows) {
  // 512 levels is the deepest accepted; 513 is refused in the TooDeep row.
  const RegistryFile rf = RegistryFile::Parse("REGEDIT4\n" + DeepKey(512), "ws/registry.reg");
  std::string path = "HKLM";
  // The 511 levels are written as upper-case K, so case folding holds along the whole path; the
  // key at that depth has the single child k, which has none.
  for (int i = 0; i < 511; ++i) path += "\\K";
  EXPECT_TRUE(rf.KeyExists(path));
  EXPECT_EQ(rf.SubKeys(path), std::vector<std::string>{"k"});
  EXPECT_TRUE(rf.SubKeys(path + "\\k").empty());
}

// A malformed file and the exact WorkstationError text: file name, line number, then the problem.
struct BrokenCase {
  const char* name;
  std::string text;
  const char* message;
};

// Lets gtest print a failing row by its name instead of a byte dump of the struct.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class RegistryFileBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(RegistryFileBroken, NamesTheFileAndLine) {
  try {
    // Text that parses without error fails the row; an exception of another type fails the test.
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
