// main() for test executables that drive real widgets: one application object, offscreen
// unless a display is asked for, with the product's fonts installed.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "ui/fonts.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  rudoz::InstallProductFonts();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
