/*
 * Passes Windows Sockets and WinINet calls through, turning their results into the platform's own
 * types.
 */
#include "platform/win32/windows_impl.h"

namespace rudoz::platform::win32 {
namespace {

class WinSockets final : public ISockets {
 public:
  int Startup(unsigned short version) override {
    WSADATA data{};
    // WSAStartup returns its error code directly, so the value is returned as is; 0 means success.
    return ::WSAStartup(version, &data);
  }

  // WSACleanup reports failure through WSAGetLastError instead.
  int Cleanup() override { return ::WSACleanup() == 0 ? 0 : ::WSAGetLastError(); }

  std::optional<HostEntry> GetHostByName(std::string_view name) const override {
    // The hostent belongs to Windows Sockets and is overwritten by later calls, so its fields are
    // copied out at once.
    const hostent* host = ::gethostbyname(Z(name).c_str());
    if (!host) return std::nullopt;
    HostEntry entry;
    entry.officialName = host->h_name ? host->h_name : "";
    if (host->h_addrtype == AF_INET && host->h_length == 4) {
      for (char** a = host->h_addr_list; a && *a; ++a) {
        const auto* b = reinterpret_cast<const unsigned char*>(*a);
        entry.addresses.push_back(std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
                                  std::to_string(b[3]));
      }
    }
    return entry;
  }

  bool InternetCheckConnection(std::string_view url, DWORD flags) const override {
    return ::InternetCheckConnectionA(Z(url).c_str(), flags, 0) != FALSE;
  }
};

}  // namespace

std::unique_ptr<ISockets> MakeSockets() { return std::make_unique<WinSockets>(); }

}  // namespace rudoz::platform::win32
