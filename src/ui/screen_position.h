#pragma once
// Forms that open centred on the screen, as their designs ask, whoever owns them.
class QWidget;

namespace rudoz {

// Moves a top-level window so that its frame is centred on the screen it is on.
void CenterOnScreen(QWidget& window);

}  // namespace rudoz
