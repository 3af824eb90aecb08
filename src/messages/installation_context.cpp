/*
 * Builds the path of the settings file from the environment and owns the error messenger, loading
 * its catalogue on first use from the message library next to the program or from the program's
 * own module.
 */
#include "messages/installation_context.h"

#include <cstdlib>

#include "platform/platform.h"

namespace rudoz::messages {

std::string DefaultSettingsFileName() {
  // An empty variable counts as unset. Example: RUDOZ_SETTINGS and XDG_CONFIG_HOME unset and HOME
  // "/home/u" give "/home/u/.config/rudoz/Messages.ini".
  if (const char* file = std::getenv("RUDOZ_SETTINGS"); file && *file) return file;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
    return std::string(config) + "/rudoz/Messages.ini";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/rudoz/Messages.ini";
}

TInstallationContext::TInstallationContext(std::string settingsFileName, MessageDlgShower showDlg) {
  messenger_.SettingsFileName = std::move(settingsFileName);
  messenger_.ShowDlg = std::move(showDlg);
}

const std::string& TInstallationContext::ProgramDir() {
  if (!programDirKnown_) {
    programDir_ = platform::Files().ProgramDir();
    if (!programDir_.empty() && programDir_.back() != '\\') programDir_ += '\\';
    programDirKnown_ = true;
  }
  return programDir_;
}

TErrorMessenger& TInstallationContext::GetErrorMessenger() {
  if (loaded_) return messenger_;
  const std::string library = ProgramDir() + kMessageLibraryName;
  // Once loaded, the library is not loaded again; if the load fails, library_ stays null and a
  // later call retries it, provided the catalogue is still not loaded.
  if (library_ == nullptr && platform::Files().FileExists(library)) {
    platform::LONG error = 0;
    library_ = platform::Modules().LoadLibrary(library, error);
  }
  messenger_.LoadFromModule(library_ ? library_ : platform::Modules().ProgramModule());
  loaded_ = true;
  return messenger_;
}

}  // namespace rudoz::messages
