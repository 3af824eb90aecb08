// Runs the tests inside a QApplication with Debian's Tahoma (fonts-wine keeps it where
// fontconfig does not look) and "MS Sans Serif" mapped to it, as the program does at start-up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
  QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahomabd.ttf"));
  QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Tahoma"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
