/*
 * Simulates Winsock from the workstation's ini file. Startup and Cleanup keep a count, and lookups
 * need a positive count. Network.Sockets set to "broken" makes startup and lookups fail. Names
 * other than localhost are resolved from the [Hosts] section, whose values go through
 * ParseHostValue.
 */
#include "platform/errors.h"
#include "platform/text.h"
#include "platform/workstation/workstation_impl.h"

namespace rudoz::platform {
namespace {

class WsSockets final : public ISockets {
 public:
  explicit WsSockets(Workstation& ws) : ws_(ws) {}

  int Startup(unsigned short version) override {
    if (Broken()) return WSASYSNOTREADY;
    // The low byte is the requested major version: 0x0202 passes, 0x0100 is refused.
    if ((version & 0xFF) < 1) return 10092;  // WSAVERNOTSUPPORTED
    ++started_;
    return 0;
  }

  int Cleanup() override {
    // Cleanup without a matching Startup is an error and leaves the count at zero.
    if (started_ == 0) return WSANOTINITIALISED;
    --started_;
    return 0;
  }

  std::optional<HostEntry> GetHostByName(std::string_view name) const override {
    if (started_ == 0 || Broken() || name.empty()) return std::nullopt;
    // localhost is answered before [Hosts] is read, so a [Hosts] entry cannot change it.
    if (EqualsIgnoreCase(name, "localhost")) return HostEntry{"localhost", {"127.0.0.1"}};
    for (const auto& [host, address] : ws_.ini().Section("Hosts"))
      if (EqualsIgnoreCase(host, name)) return HostEntry{host, {ParseHostValue(address).address}};
    return std::nullopt;
  }

 private:
  bool InternetCheckConnection(std::string_view, DWORD) const override {
    // Any value other than "0" counts as connected; the arguments are ignored.
    return ws_.ini().Get("Network", "Internet", "1") != "0";
  }
  bool Broken() const { return EqualsIgnoreCase(ws_.ini().Get("Network", "Sockets", "working"), "broken"); }
  Workstation& ws_;
  int started_ = 0;
};

}  // namespace

HostValue ParseHostValue(std::string_view value) {
  HostValue out;
  const std::size_t comma = value.find(',');
  out.address = std::string(Trim(value.substr(0, comma)));
  out.silent = comma != std::string_view::npos && EqualsIgnoreCase(Trim(value.substr(comma + 1)), "silent");
  return out;
}

namespace detail {
std::unique_ptr<ISockets> MakeSockets(Workstation& ws) { return std::make_unique<WsSockets>(ws); }
}  // namespace detail

}  // namespace rudoz::platform
