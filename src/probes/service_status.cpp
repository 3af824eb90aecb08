/*
 * Decides whether the current database service is running: through the service manager on
 * NT-family Windows, and by looking for the service's top-level window on Windows 95/98/Me or when
 * the service query says no. Both checks use generation 5 from the generation table.
 */
#include "probes/service_status.h"

#include <memory>

#include "platform/ignore_case.h"
#include "platform/platform.h"
#include "probes/installation.h"
#include "probes/os_info.h"

namespace rudoz {

using namespace platform;

namespace {
constexpr int kCurrentGeneration = 5;
// GetClassName is given a buffer of this many characters.
constexpr int kClassNameBufferChars = 255;
}  // namespace

bool IsServiceRunning(std::string_view serviceName) {
  LONG error = ERROR_SUCCESS;
  std::unique_ptr<IServiceControlManager> manager =
      Services().OpenSCManager(SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS, error);
  if (!manager) return false;
  std::unique_ptr<IService> service =
      manager->OpenService(serviceName, SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS, error);
  if (!service) return false;
  DWORD state = 0;
  if (!service->QueryStatus(state)) return false;
  // A service that is still starting counts as running.
  return state == SERVICE_START_PENDING || state == SERVICE_RUNNING;
}

bool IsDBServiceWindowPresent() {
  const TDBServiceGenerationInfo* g = FindDBServiceGeneration(kCurrentGeneration);
  // Generation 5 lies within the table, so the row is never null here.
  const std::string_view windowClass = g->WindowClass;
  bool found = false;
  Windows().EnumTopLevelWindows(
      [&](std::string_view className) {
        if (EqualsIgnoreCase(className, windowClass)) {
          found = true;
          return false;  // the first match ends the enumeration
        }
        return true;
      },
      kClassNameBufferChars);
  return found;
}

bool IsDatabaseServiceRunning() {
  if (IsWin9xFamily()) return IsDBServiceWindowPresent();
  // The window check is a fallback after a negative or failed service query.
  return IsServiceRunning(GetDBServiceName(kCurrentGeneration)) || IsDBServiceWindowPresent();
}

}  // namespace rudoz
