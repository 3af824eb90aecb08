#pragma once
// Builds a workstation folder in a temporary directory for one test: registry lines, INI facts
// and files on its drives. The folder is removed when the builder goes away.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/workstation/workstation.h"

namespace rudoz::testing {

class WorkstationBuilder {
 public:
  WorkstationBuilder();
  ~WorkstationBuilder();
  WorkstationBuilder(const WorkstationBuilder&) = delete;
  WorkstationBuilder& operator=(const WorkstationBuilder&) = delete;

  // Registry: "[HKEY_LOCAL_MACHINE\...]" key lines and value lines, written as a version 5
  // UTF-8 file after the header.
  WorkstationBuilder& Reg(std::string_view lines);
  // workstation.ini text (appended).
  WorkstationBuilder& Ini(std::string_view text);
  // A file by Windows path ("C:\Dir\File.txt"); its directories are created.
  WorkstationBuilder& File(std::string_view windowsPath, std::string_view content = {});
  WorkstationBuilder& Dir(std::string_view windowsPath);

  // Writes the folder and opens it.
  std::unique_ptr<platform::Workstation> Open();
  // Writes the folder without opening it.
  const std::string& Write();
  const std::string& folder() const { return folder_; }
  // The host path of a Windows path inside the folder (no case folding).
  std::string HostPath(std::string_view windowsPath) const;

 private:
  std::string folder_;
  std::string reg_;
  std::string ini_;
};

// A workstation built and installed as the process's platform for one test.
class ScopedWorkstation {
 public:
  explicit ScopedWorkstation(WorkstationBuilder& b) : ws_(b.Open()), scope_(*ws_) {}
  platform::Workstation& operator*() { return *ws_; }
  platform::Workstation* operator->() { return ws_.get(); }

 private:
  std::unique_ptr<platform::Workstation> ws_;
  platform::ScopedPlatform scope_;
};

std::string ReadHostFile(const std::string& path);
void WriteHostFile(const std::string& path, std::string_view content);

}  // namespace rudoz::testing
