#include "app/qt_message_boxes.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

#include "ui/form_font.h"
#include "ui/qt_text.h"
#include "ui/screen_position.h"

namespace rudoz {

namespace {
std::function<void(QWidget*)>& OpenHook() {
  static std::function<void(QWidget*)> hook;
  return hook;
}

// A box whose owner is not on screen (the window that is still being created) has no owner,
// and opens centred on the screen as the platform centres an owner-less box.
class TPlatformMessageBox final : public QMessageBox {
 public:
  explicit TPlatformMessageBox(QWidget* owner) : QMessageBox(owner && owner->isVisible() ? owner : nullptr) {
    setFont(ui::FormFont());
  }

 protected:
  void showEvent(QShowEvent* event) override {
    // Centred buttons, as the platform's boxes have them (set here: the box lays its buttons
    // out again whenever its icon or texts change).
    if (auto* row = findChild<QDialogButtonBox*>()) row->setCenterButtons(true);
    QMessageBox::showEvent(event);
    if (!parentWidget() && !event->spontaneous()) CenterOnScreen(*this);
  }
};

}  // namespace

void TQtMessageBoxes::SetOpenHook(std::function<void(QWidget*)> hook) { OpenHook() = std::move(hook); }

TModalResult TQtMessageBoxes::Show(TMsgDlgType kind, const std::string& text, TMsgButtons buttons) {
  TPlatformMessageBox box(owner_);
  box.setWindowTitle(QString::fromLatin1(MessageBoxTitle(kind)));
  switch (kind) {
    case mtWarning:
      box.setIcon(QMessageBox::Warning);
      break;
    case mtError:
      box.setIcon(QMessageBox::Critical);
      break;
    case mtInformation:
      box.setIcon(QMessageBox::Information);
      break;
    case mtConfirmation:
      box.setIcon(QMessageBox::Question);
      break;
  }
  std::string lf;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
  box.setTextFormat(Qt::PlainText);
  box.setText(ToQString(lf));
  QPushButton* ok = nullptr;
  QPushButton* yes = nullptr;
  QPushButton* no = nullptr;
  if (buttons == TMsgButtons::YesNo) {
    yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
  } else {
    ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
  }
  if (OpenHook()) QTimer::singleShot(0, &box, [&box] { OpenHook()(&box); });
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  if (buttons == TMsgButtons::YesNo) return clicked == yes ? mrYes : mrNo;
  return mrOk;
}

}  // namespace rudoz
