#pragma once
// The installation context of the product's code that owns the error messenger: the program's
// directory (determined once), the message library "ZIVOZAdo.dll" once loaded (kept loaded for
// the life of the process) and whether the catalogue has been loaded.
#include <string>

#include "messages/error_messenger.h"

namespace rudoz::messages {

inline constexpr const char* kMessageLibraryName = "ZIVOZAdo.dll";

// Where the don't-show choices live: the file named by RUDOZ_SETTINGS, otherwise
// "rudoz/Messages.ini" in $XDG_CONFIG_HOME, otherwise in $HOME/.config.
std::string DefaultSettingsFileName();

class TInstallationContext {
 public:
  // A messenger with an empty list, the given settings file and message form.
  TInstallationContext(std::string settingsFileName, MessageDlgShower showDlg);
  TInstallationContext(const TInstallationContext&) = delete;
  TInstallationContext& operator=(const TInstallationContext&) = delete;

  // Loads the catalogue on the first call: from the message library in the program's
  // directory when that file exists, otherwise from the program's own module. A failed load
  // (EErrorMsngrLoadError) propagates and leaves the messenger not loaded, so that the next call
  // tries again. Later calls return the messenger at once.
  TErrorMessenger& GetErrorMessenger();

  // The program's directory with a trailing delimiter.
  const std::string& ProgramDir();
  bool Loaded() const { return loaded_; }
  void* Library() const { return library_; }

 private:
  TErrorMessenger messenger_;
  std::string programDir_;
  bool programDirKnown_ = false;
  void* library_ = nullptr;
  bool loaded_ = false;
};

}  // namespace rudoz::messages
