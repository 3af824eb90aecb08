#include "platform/win32/windows_standin_process.h"

#include "platform/ignore_case.h"
#include "platform/win32/windows_impl.h"

namespace rudoz::platform::win32 {
namespace {

// Set by ServiceMain and used by Control to report status; null until registration succeeds.
SERVICE_STATUS_HANDLE g_status = nullptr;
SERVICE_STATUS g_state{};

::DWORD StateFromText(const std::string& text) {
  struct Row {
    const char* name;
    ::DWORD state;
  };
  static constexpr Row kRows[] = {{"stopped", SERVICE_STOPPED},
                                  {"start pending", SERVICE_START_PENDING},
                                  {"stop pending", SERVICE_STOP_PENDING},
                                  {"running", SERVICE_RUNNING},
                                  {"continue pending", SERVICE_CONTINUE_PENDING},
                                  {"pause pending", SERVICE_PAUSE_PENDING},
                                  {"paused", SERVICE_PAUSED}};
  for (const Row& r : kRows)
    if (EqualsIgnoreCase(r.name, text)) return r.state;
  // Names match without regard to case; any unknown text gives running, the same as no argument at
  // all.
  return SERVICE_RUNNING;
}

::DWORD WINAPI Control(::DWORD control, ::DWORD, void*, void*) {
  if (control == SERVICE_CONTROL_STOP || control == SERVICE_CONTROL_SHUTDOWN) {
    g_state.dwCurrentState = SERVICE_STOPPED;
    ::SetServiceStatus(g_status, &g_state);
  }
  // Every other control is accepted and ignored, leaving the state unchanged.
  return NO_ERROR;
}

void WINAPI ServiceMain(::DWORD argc, char** argv) {
  // argv[0] is the service name the control manager passes; argv[1], when present, is the state
  // text sent by StartServiceInState.
  g_status = ::RegisterServiceCtrlHandlerExA(argc > 0 ? argv[0] : "", Control, nullptr);
  if (!g_status) return;
  g_state.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  g_state.dwControlsAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN;
  g_state.dwCurrentState = argc > 1 ? StateFromText(argv[1]) : ::DWORD{SERVICE_RUNNING};
  ::SetServiceStatus(g_status, &g_state);
  // The service stays in its state until it is stopped or its process ends.
  while (g_state.dwCurrentState != SERVICE_STOPPED) ::Sleep(200);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  return ::DefWindowProcA(window, message, w, l);
}

}  // namespace

bool ServeAsService() {
  // A writable empty array, because the table's name field is not const.
  char name[] = "";
  SERVICE_TABLE_ENTRYA table[] = {{name, ServiceMain}, {nullptr, nullptr}};
  return ::StartServiceCtrlDispatcherA(table) != FALSE;
}

bool StartServiceInState(const std::string& service, const std::string& state, std::string& message) {
  SC_HANDLE manager = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (!manager) {
    message = "cannot open the service control manager (error " + std::to_string(::GetLastError()) + ")";
    return false;
  }
  SC_HANDLE handle = ::OpenServiceA(manager, service.c_str(), SERVICE_START | SERVICE_QUERY_STATUS);
  bool ok = false;
  if (!handle) {
    message = "cannot open the service " + service + " (error " + std::to_string(::GetLastError()) + ")";
  } else {
    const char* args[] = {state.c_str()};
    // The state text is passed as the only start argument, which ServiceMain sees as argv[1].
    ok = ::StartServiceA(handle, 1, args) != FALSE;
    if (!ok) message = "cannot start the service " + service + " (error " + std::to_string(::GetLastError()) + ")";
    // The start returns when the service process has connected; wait for its first report.
    for (int i = 0; ok && i < 100; ++i) {
      SERVICE_STATUS status{};
      if (::QueryServiceStatus(handle, &status) && status.dwCurrentState == StateFromText(state)) break;
      ::Sleep(50);
    }
    ::CloseServiceHandle(handle);
  }
  ::CloseServiceHandle(manager);
  return ok;
}

void OwnWindow(const std::string& className) {
  WNDCLASSA cls{};
  cls.lpfnWndProc = WindowProc;
  cls.hInstance = ::GetModuleHandleA(nullptr);
  cls.lpszClassName = className.c_str();
  ::RegisterClassA(&cls);
  ::CreateWindowExA(0, className.c_str(), "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, cls.hInstance,
                    nullptr);
  // The loop ends only on WM_QUIT or on an error from GetMessageA.
  MSG message;
  while (::GetMessageA(&message, nullptr, 0, 0) > 0) ::DispatchMessageA(&message);
}

bool HoldFile(const std::string& path) {
  // A share mode of 0 makes every other open of the file fail with a sharing violation for as long
  // as the handle stays open.
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // Never returns true: the handle stays open until the process ends.
  for (;;) ::Sleep(INFINITE);
}

}  // namespace rudoz::platform::win32
