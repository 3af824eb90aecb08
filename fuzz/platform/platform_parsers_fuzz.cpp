// The first byte picks the reader; the rest is the file (up to 8 MB, see LLVMFuzzerInitialize).
//  - registry.reg: a file that parses is written back byte for byte, and a value set in it
//    reads back after a rewrite;
//  - workstation.ini: parses or names a line, never more;
//  - an executable's version resource: every query stays inside the block.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/ini_file.h"
#include "platform/version_resource.h"
#include "platform/workstation/registry_file.h"

using namespace rudoz::platform;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void Registry(std::string_view bytes) {
  RegistryFile rf;
  try {
    rf = RegistryFile::Parse(std::string(bytes), "registry.reg");
  } catch (const WorkstationError&) {
    return;
  }
  Check(rf.Serialize() == bytes);
  // Walk every key reachable from the roots.
  std::vector<std::string> pending = {"HKEY_LOCAL_MACHINE", "HKEY_CLASSES_ROOT"};
  std::size_t seen = 0;
  while (!pending.empty() && seen < 10000) {
    std::string key = pending.back();
    pending.pop_back();
    ++seen;
    for (const RegistryValue& v : rf.Values(key)) Check(rf.FindValue(key, v.name).has_value());
    for (const std::string& sub : rf.SubKeys(key)) pending.push_back(key + "\\" + sub);
  }
  rf.SetValue("HKLM\\SYSTEM\\Fuzz", "TCPAllowedPorts", REG_MULTI_SZ, {'0', 0, 0, 0, 0, 0});
  RegistryFile again = RegistryFile::Parse(rf.Serialize(), "registry.reg");
  const std::optional<RegistryValue> v = again.FindValue("HKLM\\SYSTEM\\Fuzz", "tcpallowedports");
  Check(v.has_value() && v->type == REG_MULTI_SZ && v->data.size() == 6);
}

void Ini(std::string_view bytes) {
  try {
    IniFile ini = IniFile::Parse(bytes, "workstation.ini");
    (void)ini.Get("System", "MajorVersion", "5");
    (void)ini.Section("Locks");
  } catch (const WorkstationError&) {
  }
}

void Version(std::string_view bytes) {
  LONG error = 0;
  auto block = ExtractVersionResource(bytes, error);
  // The raw block itself may be damaged too.
  std::vector<std::uint8_t> raw(bytes.begin(), bytes.end());
  for (const std::vector<std::uint8_t>* b : {block ? &*block : nullptr, &raw}) {
    if (!b) continue;
    std::vector<std::uint8_t> value;
    std::uint32_t length = 0;
    for (const char* q : {"\\", "\\VarFileInfo\\Translation", "\\StringFileInfo\\040904E4\\CompanyName",
                          "\\StringFileInfo", "\\\\x\\\\"})
      if (VerQueryValue(*b, q, value, length)) Check(value.size() <= b->size() + 1);
  }
}

}  // namespace

// Inputs up to 8 MB, and a time-out per input: a reader that is not linear in its input shows as
// a time-out instead of passing unnoticed on small inputs. Flags given on the command line win.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<char*> args;
  static char maxLen[] = "-max_len=8388608";
  static char timeout[] = "-timeout=20";
  bool hasMaxLen = false, hasTimeout = false;
  for (int i = 0; i < *argc; ++i) {
    const std::string_view a = (*argv)[i];
    hasMaxLen = hasMaxLen || a.rfind("-max_len=", 0) == 0;
    hasTimeout = hasTimeout || a.rfind("-timeout=", 0) == 0;
  }
  args.assign(*argv, *argv + *argc);
  if (!hasMaxLen) args.push_back(maxLen);
  if (!hasTimeout) args.push_back(timeout);
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size()) - 1;
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      Registry(bytes);
      break;
    case 1:
      Ini(bytes);
      break;
    default:
      Version(bytes);
      break;
  }
  return 0;
}
