/*
 * Picks the workstation the library works in and answers address questions through it.
 * LibraryWorkstation uses the process's installed platform when that is a Workstation. Otherwise
 * it opens the folder in RUDOZ_WORKSTATION and keeps it in the globals below, guarded by g_mu.
 * Every other function starts by calling it, and the first call that succeeds also starts the
 * sockets. ResolveLoopback and SearchAddresses keep only addresses that begin with "127.".
 */
#include "dblib/library_workstation.h"

#include <cstdlib>
#include <memory>
#include <mutex>

#include "dbwire/rendezvous.h"
#include "platform/platform.h"
#include "platform/workstation/workstation.h"

namespace rudoz::dblib {
namespace {

std::mutex g_mu;
std::unique_ptr<platform::Workstation> g_own;
std::string g_own_folder;
bool g_started = false;

// "127.0.0.5,silent" -> "127.0.0.5"
std::string AddressPart(const std::string& value) {
  // Without a comma, find gives npos and the whole value is kept; only spaces, not tabs, are
  // trimmed.
  const auto comma = value.find(',');
  std::string a = value.substr(0, comma);
  while (!a.empty() && a.back() == ' ') a.pop_back();
  while (!a.empty() && a.front() == ' ') a.erase(a.begin());
  return a;
}

bool IsLoopback(const std::string& a) { return a.rfind("127.", 0) == 0; }

}  // namespace

platform::Workstation* LibraryWorkstation() {
  std::lock_guard lock(g_mu);
  platform::Workstation* ws = nullptr;
  try {
    ws = dynamic_cast<platform::Workstation*>(&platform::Current());
  } catch (const std::exception&) {
    ws = nullptr;
  }
  if (!ws) {
    // Without a platform of the process, RUDOZ_WORKSTATION decides (read again when it changes).
    const char* folder = std::getenv("RUDOZ_WORKSTATION");
    if (!folder || !*folder) return nullptr;
    // A changed variable drops the old workstation and clears g_started, so the new one gets its
    // sockets started.
    if (g_own && g_own_folder != folder) {
      g_own.reset();
      g_started = false;
    }
    if (!g_own) {
      g_own_folder = folder;
      try {
        g_own = platform::Workstation::Open(folder);
      } catch (const std::exception&) {
        // g_own stays null, so the next call tries the same folder again.
        return nullptr;
      }
    }
    ws = g_own.get();
  }
  if (!g_started) {
    // Host look-ups need the sockets started, as every Windows program that resolves names does.
    g_started = ws->Sockets().Startup(0x0202) == 0;
  }
  return ws;
}

void NeedDatabaseServers() {
  if (auto* ws = LibraryWorkstation()) ws->EnsureDatabaseService();
}

std::string LibraryIdentity() {
  auto* ws = LibraryWorkstation();
  return ws ? dbwire::WorkstationIdentity(ws->folder()) : std::string();
}

std::string ResolveLoopback(const std::string& host) {
  auto* ws = LibraryWorkstation();
  if (!ws) return {};
  const auto entry = ws->Sockets().GetHostByName(host);
  // Only the first address of the entry is considered.
  if (!entry || entry->addresses.empty()) return {};
  const std::string a = AddressPart(entry->addresses.front());
  return IsLoopback(a) ? a : std::string();
}

std::vector<std::string> SearchAddresses() {
  std::vector<std::string> out;
  auto* ws = LibraryWorkstation();
  auto add = [&](const std::string& a) {
    if (!IsLoopback(a)) return;
    for (const auto& x : out)
      if (x == a) return;
    out.push_back(a);
  };
  if (ws) {
    const auto entry = ws->Sockets().GetHostByName("localhost");
    if (entry) {  // sockets work
      for (const auto& [name, value] : ws->ini().Section("Hosts")) add(AddressPart(value));
    } else {
      return out;
    }
  }
  add("127.0.0.1");
  return out;
}

}  // namespace rudoz::dblib
