#include "ui/combo_box_space_bar_cycler.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include "ui/fixed_combo_box.h"

namespace rudoz::ui {

TComboBoxSpaceBarCycler::TComboBoxSpaceBarCycler(QWidget* owner) : QObject(owner) {
  if (!owner) return;
  for (QComboBox* combo : owner->findChildren<QComboBox*>()) {
    if (combo->isEditable()) continue;
    if (auto* fixed = qobject_cast<TFixedComboBox*>(combo); fixed && fixed->OnKeyDown) continue;
    combo->installEventFilter(this);
  }
}

void TComboBoxSpaceBarCycler::Cycle(QComboBox& combo) {
  // The combo box handles the keys as if pressed, so its selection events fire as usual.
  const bool last = combo.count() > 0 && combo.currentIndex() == combo.count() - 1;
  QKeyEvent press(QEvent::KeyPress, last ? Qt::Key_Home : Qt::Key_Down, Qt::NoModifier);
  QCoreApplication::sendEvent(&combo, &press);
}

bool TComboBoxSpaceBarCycler::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
      // The space character itself is swallowed; the press moves the selection.
      if (event->type() == QEvent::KeyPress)
        if (auto* combo = qobject_cast<QComboBox*>(watched)) Cycle(*combo);
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace rudoz::ui
