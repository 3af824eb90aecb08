#include "probes/tcpip.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/ignore_case.h"
#include "platform/platform.h"

namespace rudoz {

using namespace platform;

namespace {

constexpr const char* kContextListValue = "NTEContextList";
constexpr const char* kTcpPortsValue = "TCPAllowedPorts";
constexpr const char* kUdpPortsValue = "UDPAllowedPorts";

using ValueBuffer = std::array<std::uint8_t, kTcpIpValueBufferSize>;

// Reads a raw value into a zero-filled buffer and returns its size. String and DWORD types are
// read errors, and so is a value the buffer cannot hold: it is refused, never cut or overrun.
long ReadRawValue(const IRegistryKey& key, const char* name, ValueBuffer& buffer) {
  buffer.fill(0);
  RegData data;
  if (key.QueryValue(name, data) != ERROR_SUCCESS) return 0;
  if (data.type == REG_SZ || data.type == REG_EXPAND_SZ || data.type == REG_DWORD)
    throw ERegistryException("Invalid data type for '" + std::string(name) + "'");
  if (data.bytes.size() > buffer.size())
    throw ERegistryException("Registry value '" + std::string(name) +
                             "' is too large: " + std::to_string(data.bytes.size()) + " bytes, at most " +
                             std::to_string(buffer.size()) + " bytes can be read");
  std::copy(data.bytes.begin(), data.bytes.end(), buffer.begin());
  return static_cast<long>(data.bytes.size());
}

// The interface subkey names, or nothing when the Interfaces key is missing or cannot be
// opened with the asked access.
bool OpenInterfaces(DWORD access, std::vector<std::string>& names) {
  IRegistry& reg = Registry();
  if (!reg.KeyExists(RootKey::LocalMachine, kTcpIpInterfacesKey)) return false;
  std::unique_ptr<IRegistryKey> key;
  if (reg.OpenKey(RootKey::LocalMachine, kTcpIpInterfacesKey, access, key) != ERROR_SUCCESS) return false;
  names = key->SubKeyNames();
  return true;
}

std::unique_ptr<IRegistryKey> OpenInterface(const std::string& name, DWORD access) {
  std::unique_ptr<IRegistryKey> key;
  if (Registry().OpenKey(RootKey::LocalMachine, std::string(kTcpIpInterfacesKey) + "\\" + name, access, key) !=
      ERROR_SUCCESS)
    return nullptr;
  return key;
}

void AppendItem(std::string& text, std::string_view item) {
  if (item.empty()) return;
  if (!text.empty()) text += ", ";
  text += item;
}

// Splits as a string list does: a line ends at CR LF, CR or LF; a final line break adds no line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = text.find_first_of("\r\n", i);
    if (end == std::string::npos) {
      lines.push_back(text.substr(i));
      break;
    }
    lines.push_back(text.substr(i, end - i));
    i = end + 1;
    if (text[end] == '\r' && i < text.size() && text[i] == '\n') ++i;
  }
  return lines;
}

bool g_winsockStartAttempted = false;

}  // namespace

std::string MultiSzToText(std::span<const std::uint8_t> buffer, long count) {
  if (count <= 0) return {};
  const std::size_t n = std::min(static_cast<std::size_t>(count), buffer.size());
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    const char c = static_cast<char>(buffer[i]);
    if (c == '\0' || c == ',')
      out += "\r\n";
    else
      out += c;
  }
  return out;
}

bool CollectBlockedPorts(const std::string& text, std::span<const int> neededPorts, char prefix, std::string& blocked) {
  blocked.clear();
  std::vector<std::string> lines = SplitLines(text);
  std::erase_if(lines, [](const std::string& l) { return l.empty(); });
  if (lines.empty()) return true;
  if (lines.size() == 1 && lines[0] == "0") return true;  // the filter permits all ports
  bool result = true;
  for (int port : neededPorts) {
    const std::string wanted = std::to_string(port);
    bool listed =
        std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return EqualsIgnoreCase(l, wanted); });
    if (!listed) {
      result = false;
      AppendItem(blocked, std::string(1, prefix) + wanted);
    }
  }
  return result;
}

bool IsTcpIpBound() {
  std::vector<std::string> names;
  if (!OpenInterfaces(KEY_READ, names)) return true;
  ValueBuffer buffer;
  for (const std::string& name : names) {
    std::unique_ptr<IRegistryKey> key = OpenInterface(name, KEY_READ);
    if (!key || !key->ValueExists(kContextListValue)) continue;
    if (ReadRawValue(*key, kContextListValue, buffer) <= 1) return false;
  }
  return true;
}

bool IsTcpIpWorking() {
  std::optional<HostEntry> host = Sockets().GetHostByName("localhost");
  return host && !host->officialName.empty();
}

bool CheckPortFiltering(std::string& blocked) {
  blocked.clear();
  std::vector<std::string> names;
  if (!OpenInterfaces(KEY_READ, names)) return true;
  bool result = true;
  ValueBuffer buffer;
  for (const std::string& name : names) {
    std::unique_ptr<IRegistryKey> key = OpenInterface(name, KEY_READ);
    if (!key) continue;
    if (key->ValueExists(kTcpPortsValue)) {
      long size = ReadRawValue(*key, kTcpPortsValue, buffer);
      if (size < 2) {
        result = false;
        blocked = "All TCP Ports";
      } else {
        std::string missing;
        result = CollectBlockedPorts(MultiSzToText(buffer, size), NeededTcpPorts, 'T', missing);
        AppendItem(blocked, missing);
      }
    }
    if (key->ValueExists(kUdpPortsValue)) {
      long size = ReadRawValue(*key, kUdpPortsValue, buffer);
      if (size < 2) {
        result = false;
        AppendItem(blocked, "All UDP Ports");
      } else if (result) {
        // A TCP list that already blocks is reported alone.
        std::string missing;
        result = CollectBlockedPorts(MultiSzToText(buffer, size), NeededUdpPorts, 'U', missing);
        AppendItem(blocked, missing);
      }
    }
    if (!result) break;  // only the first interface that blocks something is reported
  }
  return result;
}

bool RemovePortFiltering() {
  static constexpr std::uint8_t kAllPorts[3] = {'0', 0, 0};
  std::vector<std::string> names;
  if (!OpenInterfaces(KEY_ALL_ACCESS, names)) return true;
  bool result = true;
  for (const std::string& name : names) {
    std::unique_ptr<IRegistryKey> key = OpenInterface(name, KEY_ALL_ACCESS);
    if (!key) continue;  // an interface that cannot be opened is skipped silently
    for (const char* value : {kTcpPortsValue, kUdpPortsValue}) {
      if (!key->ValueExists(value)) continue;  // never create a filter that is not there
      if (key->SetValue(value, REG_MULTI_SZ, kAllPorts, sizeof kAllPorts) != ERROR_SUCCESS) result = false;
    }
  }
  return result;
}

void StartWinsock() {
  if (g_winsockStartAttempted) return;
  g_winsockStartAttempted = true;
  Sockets().Startup(0x0202);  // a failure is not reported: IsTcpIpWorking then answers false
}

void StopWinsock() {
  if (!g_winsockStartAttempted) return;
  g_winsockStartAttempted = false;
  Sockets().Cleanup();
}

}  // namespace rudoz
