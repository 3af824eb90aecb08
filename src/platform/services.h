#pragma once
// The service control manager: open the manager and a service, query status and configuration.
#include <memory>
#include <string>
#include <string_view>

#include "platform/win_types.h"

namespace rudoz::platform {

class IService {
 public:
  virtual ~IService() = default;
  // false when the query fails; state is one of ServiceState.
  virtual bool QueryStatus(DWORD& state) const = 0;
  // The size the configuration query asks for (0 when it cannot be queried).
  virtual DWORD QueryConfigSize() const = 0;
  // Asks for the configuration with a buffer of bufferSize bytes; false when it is too small.
  virtual bool QueryConfigBinaryPath(DWORD bufferSize, std::string& binaryPath) const = 0;
};

class IServiceControlManager {
 public:
  virtual ~IServiceControlManager() = default;
  // nullptr with error set (ERROR_SERVICE_DOES_NOT_EXIST, ERROR_ACCESS_DENIED).
  virtual std::unique_ptr<IService> OpenService(std::string_view name, DWORD access, LONG& error) = 0;
};

class IServices {
 public:
  virtual ~IServices() = default;
  virtual std::unique_ptr<IServiceControlManager> OpenSCManager(DWORD access, LONG& error) = 0;
};

}  // namespace rudoz::platform
