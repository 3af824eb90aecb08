#pragma once
// What the stand-in programs outside the tool do on a Windows machine made to stand for a
// workstation: be a service in a given state, start such a service, own a top-level window of a
// given class, hold a file open so that nobody else may open it. Each runs until the machine's
// programs are ended (the checks end them all at once), except the start, which returns.
#include <string>

namespace rudoz::platform::win32 {

// Serves as the one service of this process (StartServiceCtrlDispatcher); the service reports
// the state its start arguments name ("running", "paused", "start pending", ...; running when
// none). Returns false when the process was not started by the service control manager.
bool ServeAsService();
// Starts the installed service with the state as its argument; false with a message otherwise.
bool StartServiceInState(const std::string& service, const std::string& state, std::string& message);
// Creates a top-level window of the class and keeps it until the process ends.
void OwnWindow(const std::string& className);
// Opens the file without sharing and keeps it open until the process ends; false when the file
// cannot be opened.
bool HoldFile(const std::string& path);

}  // namespace rudoz::platform::win32
