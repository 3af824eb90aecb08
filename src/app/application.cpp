/*
 * Sets the program's icon on every window and catches any exception that escapes delivery of an
 * event, showing it in an error box while the event loop keeps running.
 */
#include "app/application.h"

#include <exception>

#include "app/qt_message_boxes.h"
#include "ui/program_icon.h"

namespace rudoz {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // Every window of the program shows the program's icon.
  setWindowIcon(ui::ProgramIcon());
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ShowException(e.what());
  } catch (...) {
    ShowException("Unknown error");
  }
  // Reached only after an exception was caught, so the event counts as not handled.
  return false;
}

void TApplication::ShowException(const std::string& message) {
  TQtMessageBoxes boxes(QApplication::activeWindow());
  boxes.Show(mtError, message, TMsgButtons::OK);
}

}  // namespace rudoz
