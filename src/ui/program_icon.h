#pragma once
// The program's icon, drawn by our own code at whatever size the desktop asks for (sharp at any
// pixel density): a workstation and a database server joined by a link with a green check, the
// motif of the main window's header picture.
#include <QIcon>

namespace rudoz::ui {

QIcon ProgramIcon();

}  // namespace rudoz::ui
