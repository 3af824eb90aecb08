// rudoz-conntest: the connection test's window.
#include <exception>
#include <memory>

#include "app/application.h"
#include "app/main_window.h"
#include "app/process_startup.h"
#include "platform/errors.h"
#include "ui/fonts.h"

int main(int argc, char** argv) {
  rudoz::TApplication app(argc, argv);
  app.SetTitle(rudoz::kApplicationTitle);
  rudoz::InstallProductFonts();
  std::unique_ptr<rudoz::TProcessStartup> startup;
  try {
    // A failure to set up the process is shown in an error box and ends the program with status 2
    // before any window exists.
    startup = std::make_unique<rudoz::TProcessStartup>(rudoz::HostProgramDir());
  } catch (const std::exception& e) {
    rudoz::TApplication::ShowException(e.what());
    return 2;
  }
  rudoz::TfrmMain form;
  // When the form asks to close at start, the program ends with 0 without showing it.
  if (form.ClosingAtStart()) return 0;
  form.show();
  return app.exec();
}
