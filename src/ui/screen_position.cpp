/*
 * Centres windows on their screen and grows windows back up to their minimum size.
 */
#include "ui/screen_position.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace rudoz {

void CenterOnScreen(QWidget& window) {
  QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = window.frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window.move(frame.topLeft());
}

bool RestoreMinimumSize(QWidget& window) {
  // expandedTo takes the larger width and the larger height separately, so 200x50 against a
  // minimum of 150x80 gives 200x80.
  const QSize least = window.size().expandedTo(window.minimumSize());
  if (least == window.size()) return false;
  window.resize(least);
  return true;
}

}  // namespace rudoz
