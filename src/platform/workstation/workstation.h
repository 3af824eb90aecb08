#pragma once
// The workstation folder: a folder that stands for one Windows machine (its registry export,
// the facts Windows keeps outside the registry, its drives as folders). Every platform service
// of the tool is answered from it.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini_file.h"
#include "platform/platform.h"
#include "platform/workstation/registry_file.h"

namespace rudoz::platform {

class ServiceProcess;

// The TCP port on which the machine's database servers listen (and its silent hosts never answer).
inline constexpr std::uint16_t kDatabasePort = 2638;

// One value of [Hosts]: "ADDRESS" or "ADDRESS,silent".
struct HostValue {
  std::string address;
  bool silent = false;
};
HostValue ParseHostValue(std::string_view value);

class Workstation final : public Platform {
 public:
  // Reads the folder; throws WorkstationError for a missing folder or a registry.reg /
  // workstation.ini that does not parse (the message names the file and the line).
  static std::unique_ptr<Workstation> Open(const std::string& folder);
  // The folder named by RUDOZ_WORKSTATION, else the bundled one beside the program.
  static std::string DefaultFolder(const std::string& programDir);
  ~Workstation() override;

  IRegistry& Registry() override;
  IServices& Services() override;
  IWindowList& Windows() override;
  ISockets& Sockets() override;
  ICom& Com() override;
  IShell& Shell() override;
  ISystemInfo& System() override;
  IFileSystem& Files() override;
  IModules& Modules() override;
  const IMachineFacts* Facts() const override { return &facts_; }
  bool EnsureDatabaseService() override;

  // What the database service runs (asked at its first need); the engine it starts ends with this
  // object.
  void SetDatabaseServicePlan(DatabaseServicePlan plan);
  // The process id of the service's engine, or -1 when none runs.
  long DatabaseServicePid() const;
  // For every host of [Hosts] marked ",silent": a listener on its address that takes connections
  // and never answers, kept while this object lives. Hosts whose address cannot be bound are left
  // as they are.
  void KeepSilentHosts();

  const std::string& folder() const { return folder_; }
  const IniFile& ini() const { return ini_; }
  RegistryFile& registryFile() { return registry_; }
  // Stores the registry file after a change; false when it could not be written.
  bool SaveRegistry();

  // Path mapping. Resolves a Windows path to the existing file or directory of this machine
  // that it names (case-insensitive), or nullopt.
  std::optional<std::string> Resolve(std::string_view windowsPath) const;
  // A Windows path made absolute (relative to the program directory), with '.' and '..'
  // resolved and '/' read as '\'; empty for UNC paths.
  std::string Normalize(std::string_view windowsPath) const;
  bool IsLocked(std::string_view windowsPath) const;
  // [System] ProgramDir as written (the product's installation directory by default).
  std::string ProgramDirFact() const;
  bool IsAdministrator() const;

 private:
  Workstation() = default;
  struct Services_;
  std::string folder_;
  RegistryFile registry_;
  IniFile ini_;
  // The stand-ins' facts are the sections of workstation.ini.
  struct IniFacts final : IMachineFacts {
    explicit IniFacts(const IniFile& file) : ini(file) {}
    std::string Get(std::string_view section, std::string_view key, std::string_view def) const override {
      return ini.Get(section, key, def);
    }
    const IniFile& ini;
  } facts_{ini_};
  std::unique_ptr<Services_> services_;
  mutable std::mutex serviceMutex_;
  DatabaseServicePlan servicePlan_;
  bool serviceAsked_ = false;
  std::unique_ptr<ServiceProcess> service_;
  std::vector<int> silentListeners_;
};

// A number of workstation.ini: decimal digits with an optional sign (leading zeros are decimal),
// from 0 to 4294967295 (the DWORD Windows keeps); nothing otherwise.
std::optional<std::uint32_t> ParseFactNumber(std::string_view text);
// The number of a fact, or `def` when the key is missing (the folder was checked on opening).
std::uint32_t FactNumber(const IniFile& ini, std::string_view section, std::string_view key, std::uint32_t def);

}  // namespace rudoz::platform
