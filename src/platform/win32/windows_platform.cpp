/*
 * Builds the platform of the running Windows by creating every service object during construction
 * and handing out references to them; the platform owns them all for its whole life. Machine facts
 * come from an optional INI file. When that file is loaded, Facts() returns an adapter that reads
 * through it; otherwise it returns null, so callers see no facts at all.
 */
#include "platform/win32/windows_platform.h"

#include <optional>

#include "platform/win32/windows_impl.h"

namespace rudoz::platform::win32 {
namespace {

class WindowsPlatform final : public Platform {
 public:
  explicit WindowsPlatform(const std::string& factsFile)
      : registry_(MakeRegistry()),
        services_(MakeServices()),
        windows_(MakeWindowList()),
        sockets_(MakeSockets()),
        com_(MakeCom()),
        shell_(MakeShell()),
        system_(MakeSystemInfo()),
        files_(MakeFileSystem()),
        modules_(MakeModules()) {
    // An empty name, or a path that GetFileAttributesA cannot find, leaves facts_ empty, so
    // Facts() returns null rather than an adapter over nothing.
    if (!factsFile.empty() && ::GetFileAttributesA(factsFile.c_str()) != INVALID_FILE_ATTRIBUTES)
      facts_.emplace(IniFile::Load(factsFile, factsFile));
  }

  IRegistry& Registry() override { return *registry_; }
  IServices& Services() override { return *services_; }
  IWindowList& Windows() override { return *windows_; }
  ISockets& Sockets() override { return *sockets_; }
  ICom& Com() override { return *com_; }
  IShell& Shell() override { return *shell_; }
  ISystemInfo& System() override { return *system_; }
  IFileSystem& Files() override { return *files_; }
  IModules& Modules() override { return *modules_; }
  const IMachineFacts* Facts() const override { return facts_ ? &iniFacts_ : nullptr; }

 private:
  struct IniFacts final : IMachineFacts {
    explicit IniFacts(const std::optional<IniFile>& file) : ini(file) {}
    std::string Get(std::string_view section, std::string_view key, std::string_view def) const override {
      return ini ? ini->Get(section, key, def) : std::string(def);
    }
    // Refers to the owning platform's facts_, so it sees the file the constructor body loads, even
    // though the adapter is built before that body runs.
    const std::optional<IniFile>& ini;
  };

  std::unique_ptr<IRegistry> registry_;
  std::unique_ptr<IServices> services_;
  std::unique_ptr<IWindowList> windows_;
  std::unique_ptr<ISockets> sockets_;
  std::unique_ptr<ICom> com_;
  std::unique_ptr<IShell> shell_;
  std::unique_ptr<ISystemInfo> system_;
  std::unique_ptr<IFileSystem> files_;
  std::unique_ptr<IModules> modules_;
  std::optional<IniFile> facts_;
  // Built from facts_, which is declared earlier and so already exists when this member is
  // initialised; the facts it reads are the ones the constructor body later places there.
  IniFacts iniFacts_{facts_};
};

}  // namespace

std::unique_ptr<Platform> OpenWindowsPlatform(const std::string& factsFile) {
  return std::make_unique<WindowsPlatform>(factsFile);
}

}  // namespace rudoz::platform::win32
