#pragma once
// TComboBoxSpaceBarCycler: lets the space bar step through the items of the drop-down-list
// combo boxes of its owner, wrapping from the last item to the first.
#include <QObject>

class QComboBox;

namespace rudoz::ui {

class TComboBoxSpaceBarCycler : public QObject {
  Q_OBJECT

 public:
  // Attaches to every drop-down-list combo box among the owner's descendants that has no
  // key-down handler of its own.
  explicit TComboBoxSpaceBarCycler(QWidget* owner);

  // One press of the space bar on a combo box: Home on the last item, Down otherwise.
  static void Cycle(QComboBox& combo);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace rudoz::ui
