#pragma once
// The product's standard form look.
class QWidget;

namespace rudoz::ui {

// Font "Tahoma" 8 points for the form (its controls follow through the parent font), the 3-D
// look for its windowed controls (check boxes always, others when the system uses new-style
// controls), and a space-bar cycler for its drop-down-list combo boxes.
void ApplyFormStyle(QWidget* form);

}  // namespace rudoz::ui
