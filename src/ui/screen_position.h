#pragma once
// Where forms sit on the screen and how small they may get: centred, as their designs ask,
// whoever owns them, and never smaller than their minimum size, as the platform keeps them.
class QWidget;

namespace rudoz {

// Moves a top-level window so that its frame is centred on the screen it is on.
void CenterOnScreen(QWidget& window);

// Called from a resizable form's resize handler: when the window system made the window smaller
// than its minimum size (not every window manager keeps the limit), sizes it back up and
// returns true; the form lays itself out again on the resize that follows.
bool RestoreMinimumSize(QWidget& window);

}  // namespace rudoz
