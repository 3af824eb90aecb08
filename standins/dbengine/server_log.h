#pragma once
// The engine's server message log: "SvrMsgs<start date>.log" in the folder of its database file,
// one line per event, "I." for information and "E." for errors, each with the month, day and
// time ("I. 12/03 07:58:10. Database server started at Wed Dec 03 2008 07:58").
#include <ctime>
#include <string>

namespace rudoz::dbengine {

class ServerLog {
 public:
  ServerLog() = default;
  // Logs into host folder `folder`; the name carries the date of `start`.
  ServerLog(const std::string& folder, std::time_t start);
  const std::string& path() const { return path_; }
  void Info(const std::string& text) { Write('I', text); }
  void Error(const std::string& text) { Write('E', text); }

 private:
  void Write(char kind, const std::string& text);
  std::string path_;
};

// "Wed Dec 03 2008 07:58"
std::string LogStamp(std::time_t t);

// "Windows XP Build 2600 Service Pack 3", from the workstation's version facts.
std::string WindowsName(unsigned platformId, unsigned major, unsigned minor, unsigned build, const std::string& csd);

}  // namespace rudoz::dbengine
