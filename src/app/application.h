#pragma once
// The application object: its title, and the top-level handler that shows any error escaping
// an event handler in an error box while the program goes on.
#include <QApplication>
#include <string>

namespace rudoz {

inline constexpr const char* kApplicationTitle = "KV POS Connectivity Test Tool";

class TApplication : public QApplication {
  Q_OBJECT

 public:
  TApplication(int& argc, char** argv);

  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }

  // The last resort for an error that escapes a handler not guarded by its window.
  bool notify(QObject* receiver, QEvent* event) override;

  // Shows the message of an error that reached the top level.
  static void ShowException(const std::string& message);

 private:
  std::string title_;
};

}  // namespace rudoz
