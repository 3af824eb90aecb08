// rudoz-message: shows one message of the product's message catalogue as the product shows it,
// so that a person can see the messenger and its form, which no window of the tool opens.
//   rudoz-message --message ID [--arg TEXT]...
// The message library is the one in the program folder of the workstation (RUDOZ_WORKSTATION,
// or the bundled server workstation); the don't-show choices go where the README says. Prints
// the modal result; exit status 2 for a wrong option or a catalogue that cannot be loaded.
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/process_startup.h"
#include "messages/installation_context.h"
#include "messages/message_form.h"
#include "ui/fonts.h"
#include "ui/qt_text.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  rudoz::InstallProductFonts();
  std::int32_t id = 0;
  std::vector<rudoz::messages::FormatArg> args;
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    if ((opt == "--message" || opt == "--arg") && i + 1 < argc) {
      const std::string value = rudoz::FromQString(QString::fromLocal8Bit(argv[++i]));
      if (opt == "--arg") {
        args.emplace_back(value);
      } else {
        char* end = nullptr;
        id = static_cast<std::int32_t>(std::strtol(value.c_str(), &end, 10));
        if (value.empty() || *end != '\0') id = 0;
      }
    } else {
      std::fprintf(stderr, "usage: rudoz-message --message ID [--arg TEXT]...\n");
      return 2;
    }
  }
  if (id == 0) {
    std::fprintf(stderr, "rudoz-message: --message needs a message id such as 160000\n");
    return 2;
  }
  try {
    rudoz::TProcessStartup startup(rudoz::HostProgramDir());
    rudoz::messages::TInstallationContext context(rudoz::messages::DefaultSettingsFileName(),
                                                  rudoz::messages::ShowMessageDlgInfo);
    rudoz::messages::TErrorMessenger& messenger = context.GetErrorMessenger();
    const rudoz::messages::TErrorMessage* m = messenger.FindMessage(id);
    const int result = m && m->Solution.empty() ? messenger.ShowInfoFmt(id, args, -1)
                                                : messenger.ShowProblemSolutionFmt(id, args, args, -1);
    std::printf("%d\n", result);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rudoz-message: %s\n", e.what());
    return 2;
  }
}
