#pragma once
// A program that the machine runs on its own behalf (the database service's engine): started with
// the workstation folder in its environment, waited for until it reports through the descriptor
// named by RUDOZ_READY_FD that it serves, and ended by its process id. It also dies with the
// program that started it.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace rudoz::platform {

class ServiceProcess {
 public:
  ServiceProcess() = default;
  ~ServiceProcess() { Stop(); }
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  // Starts the host program with the arguments and waits until it reports that it serves; false
  // (and nothing left running) when it ends first, cannot be started, or stays silent until the
  // deadline.
  bool Start(const std::string& hostProgram, const std::vector<std::string>& arguments,
             const std::string& workstationFolder, std::chrono::milliseconds wait);
  // Asks the process to end (SIGTERM), and kills it when it has not ended within a few seconds.
  void Stop();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

}  // namespace rudoz::platform
