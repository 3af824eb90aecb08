#pragma once
// Message boxes as the platform shows them: titled by their kind, with its icon, and the
// buttons "OK" or "&Yes" and "&No".
#include <QWidget>
#include <functional>

#include "app/message_boxes.h"

namespace rudoz {

class TQtMessageBoxes final : public IMessageBoxes {
 public:
  explicit TQtMessageBoxes(QWidget* owner) : owner_(owner) {}
  TModalResult Show(TMsgDlgType kind, const std::string& text, TMsgButtons buttons) override;

  // Tests look at every box as it opens (and may close it); the hook runs once the box is on
  // screen.
  static void SetOpenHook(std::function<void(QWidget* box)> hook);

 private:
  QWidget* owner_;
};

}  // namespace rudoz
