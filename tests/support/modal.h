#pragma once
// Runs a step against the next modal window once it is open (a modal window's exec() returns
// only when it closes). Gives up after about ten seconds, closing every modal window so that a
// failing test cannot hang.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace rudoz::testing {

inline void OnNextModal(std::function<void(QWidget*)> step) {
  auto pending = std::make_shared<std::function<void(QWidget*)>>(std::move(step));
  auto poll = std::make_shared<std::function<void()>>();
  auto tries = std::make_shared<int>(0);
  *poll = [pending, poll, tries] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      (*pending)(modal);
      *poll = nullptr;  // break the cycle
      return;
    }
    if (++*tries > 2000) {
      ADD_FAILURE() << "no modal window opened";
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->close();
      *poll = nullptr;
      return;
    }
    QTimer::singleShot(5, *poll);
  };
  QTimer::singleShot(0, *poll);
}

}  // namespace rudoz::testing
