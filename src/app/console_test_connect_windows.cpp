// The console's test connection in the Windows build, which has no database layer yet: the
// option is refused as one this build does not know.
#include "app/console_report.h"

namespace rudoz {

int RunConsoleTestConnect(std::ostream& out, const TConsoleTestConnect&) {
  TConsoleReport report(out);
  report.PrintError("--test-connect is not part of the Windows build; run it on Linux against the workstation folder");
  return 2;
}

}  // namespace rudoz
