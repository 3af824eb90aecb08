/*
 * Gives a machine-wide named mutex by holding an advisory flock on a file in the runtime
 * directory. The file name joins a hash that identifies the machine with the cleaned-up mutex
 * name, so processes that use the same name on the same machine contend for one lock. Wait polls
 * for the lock until a deadline, and the destructor releases it and closes the file.
 */
#include "nativedb/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/platform.h"

namespace rudoz::nativedb {

namespace {

// The machine is the platform's workstation: its drive C: (or program directory) names it.
std::string MachineKey() {
  auto& files = platform::Files();
  // The hash input is the host path behind drive C:, or the program directory when there is none.
  // Hashing keeps the key fixed-length and free of separators.
  auto host = files.HostPath("C:\\");
  std::string id = host ? *host : files.ProgramDir();
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : id) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

std::string LockDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // An unset or empty XDG_RUNTIME_DIR falls back to /tmp.
  return runtime && *runtime ? runtime : "/tmp";
}

}  // namespace

TNamedMutex::TNamedMutex(std::string_view name) {
  std::string safe;
  // Characters other than letters, digits and underscores become underscores, so "a/b c" and
  // "a_b_c" name the same lock file.
  for (char c : name) safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '_') ? c : '_';
  path_ = LockDirectory() + "/rudoz-mutex-" + MachineKey() + "-" + safe;
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

TNamedMutex::~TNamedMutex() {
  Release();
  if (fd_ >= 0) ::close(fd_);
}

bool TNamedMutex::Wait(int timeoutMs) {
  if (fd_ < 0) return false;
  // A lock this object already holds is not taken again.
  if (held_) return true;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // The time-out comes from non-blocking attempts retried every 5 ms. A timeoutMs of 0 or less
    // gives one attempt.
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      held_ = true;
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void TNamedMutex::Release() {
  if (held_ && fd_ >= 0) ::flock(fd_, LOCK_UN);
  held_ = false;
}

}  // namespace rudoz::nativedb
