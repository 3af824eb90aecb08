// The window tests run under the program's own application object, so that errors escaping an
// event handler meet the same top-level handler as in the program.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/application.h"
#include "ui/fonts.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  rudoz::TApplication app(argc, argv);
  app.SetTitle(rudoz::kApplicationTitle);
  rudoz::InstallProductFonts();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
