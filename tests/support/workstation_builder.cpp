#include "support/workstation_builder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/host_io.h"

namespace rudoz::testing {

namespace fs = std::filesystem;

WorkstationBuilder::WorkstationBuilder() {
  std::string tmpl = (fs::temp_directory_path() / "rudoz-ws-XXXXXX").string();
  // mkdtemp rewrites the X characters inside tmpl's buffer, so folder_ receives the name actually
  // created.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a temporary folder");
  folder_ = tmpl;
}

WorkstationBuilder::~WorkstationBuilder() {
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

WorkstationBuilder& WorkstationBuilder::Reg(std::string_view lines) {
  reg_ += lines;
  // A trailing newline is ensured so the next fragment starts on its own line: "A=1" then "B=2"
  // gives "A=1\nB=2\n".
  if (!reg_.empty() && reg_.back() != '\n') reg_ += '\n';
  return *this;
}

WorkstationBuilder& WorkstationBuilder::Ini(std::string_view text) {
  ini_ += text;
  if (!ini_.empty() && ini_.back() != '\n') ini_ += '\n';
  return *this;
}

std::string WorkstationBuilder::HostPath(std::string_view windowsPath) const {
  std::string p(windowsPath);
  for (char& c : p)
    if (c == '\\') c = '/';
  // Only the drive colon is dropped and case is kept, e.g. "C:\Dir\F.txt" maps to
  // "<folder>/C/Dir/F.txt".
  if (p.size() >= 2 && p[1] == ':') p.erase(1, 1);
  return folder_ + "/" + p;
}

WorkstationBuilder& WorkstationBuilder::File(std::string_view windowsPath, std::string_view content) {
  std::string host = HostPath(windowsPath);
  fs::create_directories(fs::path(host).parent_path());
  WriteHostFile(host, content);
  return *this;
}

WorkstationBuilder& WorkstationBuilder::Dir(std::string_view windowsPath) {
  fs::create_directories(HostPath(windowsPath));
  return *this;
}

const std::string& WorkstationBuilder::Write() {
  WriteHostFile(folder_ + "/registry.reg", "Windows Registry Editor Version 5.00\n\n" + reg_);
  WriteHostFile(folder_ + "/workstation.ini", ini_);
  return folder_;
}

std::unique_ptr<platform::Workstation> WorkstationBuilder::Open() {
  Write();
  return platform::Workstation::Open(folder_);
}

// An unreadable or missing file reads as an empty string.
std::string ReadHostFile(const std::string& path) { return platform::io::ReadWholeFile(path).value_or(std::string()); }

void WriteHostFile(const std::string& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // The stream's state covers both a failed open and a failed write, so either throws.
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace rudoz::testing
