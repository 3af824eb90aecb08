/*
 * Starts a program as a child process and waits until it reports on a pipe that it serves. Start
 * copies the environment minus three RUDOZ_ variables, adds fresh values for them, and builds
 * every string before fork, so the child only calls async-signal-safe functions. The parent then
 * polls the read end until the deadline. One byte keeps the pid, while end of pipe, silence or an
 * error kills and reaps the child. Stop runs from the destructor and at the start of Start; it
 * sends SIGTERM and escalates to SIGKILL after five seconds.
 */
#include "platform/workstation/service_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace rudoz::platform {
namespace {

using Clock = std::chrono::steady_clock;
// The descriptor the started program reports on (it inherits it under this number).
constexpr int kReadyFd = 3;

// Calls waitpid without blocking every 10 ms until the child is reaped or the wait runs out.
// ECHILD counts as reaped, because no child is left to wait for.
bool Reaped(pid_t pid, std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// SIGKILL cannot be caught, and the wait that follows reaps the child so no zombie is left.
void Kill(pid_t pid) {
  ::kill(pid, SIGKILL);
  Reaped(pid, std::chrono::seconds(5));
}

}  // namespace

bool ServiceProcess::Start(const std::string& hostProgram, const std::vector<std::string>& arguments,
                           const std::string& workstationFolder, std::chrono::milliseconds wait) {
  Stop();
  // Everything the child needs is made before the fork: after it only async-signal-safe calls.
  std::vector<std::string> envStrings;
  for (char** e = environ; e && *e; ++e) {
    const std::string s = *e;
    // Inherited values of the three variables are dropped, so the child sees only the values added
    // below, each once.
    if (s.rfind("RUDOZ_WORKSTATION=", 0) == 0 || s.rfind("RUDOZ_DBENG_PARENT=", 0) == 0 ||
        s.rfind("RUDOZ_READY_FD=", 0) == 0)
      continue;
    envStrings.push_back(s);
  }
  envStrings.push_back("RUDOZ_WORKSTATION=" + workstationFolder);
  envStrings.push_back("RUDOZ_DBENG_PARENT=" + std::to_string(::getpid()));
  envStrings.push_back("RUDOZ_READY_FD=" + std::to_string(kReadyFd));
  std::vector<std::string> argStrings{hostProgram};
  argStrings.insert(argStrings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv, envp;
  for (auto& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  int ready[2];
  // O_CLOEXEC keeps both pipe ends out of anything exec'd, except descriptor 3, which the child
  // clears below.
  if (::pipe2(ready, O_CLOEXEC) != 0) return false;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return false;
  }
  // The child asks for SIGTERM when its parent dies, points stdin, stdout and stderr at /dev/null,
  // and exits with 127 when execve fails, which the parent sees as end of pipe.
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int devnull = ::open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      ::dup2(devnull, 0);
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
    }
    // If the write end already is 3, dup2 onto itself would not clear close-on-exec, so fcntl
    // clears the flag; a dup2 to another number gives a copy without the flag.
    if (ready[1] == kReadyFd)
      ::fcntl(kReadyFd, F_SETFD, 0);
    else
      ::dup2(ready[1], kReadyFd);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(ready[1]);
  // One byte when the program serves; the end of the pipe when it ended first.
  bool serving = false;
  // The parent has closed its own write end, so once the child's copy closes (failed exec or
  // exit), read returns 0 instead of blocking.
  const auto deadline = Clock::now() + wait;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{ready[0], POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left));
    // After EINTR the loop retries with the time left recomputed.
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    char c = 0;
    const ssize_t n = ::read(ready[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    // A read of 0 means the pipe ended without a report, which counts as a failed start.
    serving = n == 1;
    break;
  }
  ::close(ready[0]);
  // The child is killed and reaped, so nothing is left running after a false return.
  if (!serving) {
    Kill(pid);
    return false;
  }
  pid_ = pid;
  return true;
}

void ServiceProcess::Stop() {
  if (pid_ <= 0) return;
  const pid_t pid = pid_;
  // pid_ is cleared before signalling, so a second Stop, for example from the destructor, does
  // nothing.
  pid_ = -1;
  ::kill(pid, SIGTERM);
  if (!Reaped(pid, std::chrono::seconds(5))) Kill(pid);
}

}  // namespace rudoz::platform
