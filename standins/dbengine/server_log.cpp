/*
 * Writes the server message log. The constructor fixes a dated file name under a folder, and each
 * Info or Error line is appended with its kind letter and a local timestamp. Also formats the
 * start-up stamp and a readable Windows version name from raw version facts.
 */
#include "dbengine/server_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace rudoz::dbengine {

ServerLog::ServerLog(const std::string& folder, std::time_t start) {
  std::tm tm{};
  ::localtime_r(&start, &tm);
  char name[64];
  // Uses the local date of the start time, zero-padded; lines written after midnight still go to
  // this file.
  std::snprintf(name, sizeof name, "SvrMsgs%04d%02d%02d.log", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  path_ = folder + "/" + name;
}

void ServerLog::Write(char kind, const std::string& text) {
  // A default-constructed log has no path, so writing to it does nothing.
  if (path_.empty()) return;
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "%c. %02d/%02d %02d:%02d:%02d. ", kind, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                tm.tm_min, tm.tm_sec);
  const std::string line = prefix + text + "\r\n";
  // One append per line, so a reader never sees half a line from us and a crash loses at most it.
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  // A failure to open or write is ignored: logging never stops the caller.
  if (fd < 0) return;
  const ssize_t written = ::write(fd, line.data(), line.size());
  (void)written;
  ::close(fd);
}

std::string LogStamp(std::time_t t) {
  std::tm tm{};
  ::localtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a %b %d %Y %H:%M", &tm);
  return buf;
}

std::string WindowsName(unsigned platformId, unsigned major, unsigned minor, unsigned build, const std::string& csd) {
  std::string name;
  if (platformId == 1) {
    // platformId 1 is told apart by minor alone: minor 90 or more gives Me, 10 or more gives 98,
    // and anything lower gives 95.
    name = minor >= 90 ? "Me" : minor >= 10 ? "98" : "95";
  } else if (major == 5 && minor == 0) {
    name = "2000";
  } else if (major == 5 && minor == 1) {
    name = "XP";
  } else if (major == 5 && minor == 2) {
    name = "2003";
  } else if (major == 6 && minor == 0) {
    name = "Vista";
  } else if (major == 6 && minor == 1) {
    name = "7";
  } else if (major < 5) {
    name = "NT";
  } else {
    // Versions not listed print as numbers, so major 6 minor 2 gives "Windows 6.2 Build " and the
    // build.
    name = std::to_string(major) + "." + std::to_string(minor);
  }
  std::string out = "Windows " + name + " Build " + std::to_string(build);
  if (!csd.empty()) out += " " + csd;
  return out;
}

}  // namespace rudoz::dbengine
