#include "ui/form_style.h"

#include <QApplication>
#include <QWidget>

#include "ui/combo_box_space_bar_cycler.h"
#include "ui/fixed_check_box.h"
#include "ui/form_font.h"
#include "ui/kit_settings.h"

namespace rudoz::ui {

namespace {

void Walk(QWidget* parent) {
  for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isWindow()) continue;
    if (qobject_cast<TFixedCheckBox*>(child)) {
      SetCtl3D(child, true);
    } else {
      SetCtl3D(child, UsesNewStyleControls());
      Walk(child);
    }
  }
}

}  // namespace

void ApplyFormStyle(QWidget* form) {
  if (!form) return;
  if (!UsesNewStyleControls()) {
    // Switch new-style controls on for a moment so the application icon is loaded in the new
    // style, then off again.
    SetUsesNewStyleControls(true);
    if (qApp) QApplication::setWindowIcon(QApplication::windowIcon());
    SetUsesNewStyleControls(false);
  }
  form->setFont(FormFont(false, kStyledFontFamily));
  Walk(form);
  new TComboBoxSpaceBarCycler(form);
}

}  // namespace rudoz::ui
