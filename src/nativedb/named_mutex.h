#pragma once
// A named mutex shared by every process of one machine (the platform's workstation): the
// workgroup connect serialises its connection attempts with it. A holder that dies releases it.
#include <string>
#include <string_view>

namespace rudoz::nativedb {

class TNamedMutex {
 public:
  // Creates or opens the mutex without taking it.
  explicit TNamedMutex(std::string_view name);
  ~TNamedMutex();
  TNamedMutex(const TNamedMutex&) = delete;
  TNamedMutex& operator=(const TNamedMutex&) = delete;

  // True when taken within the time-out (milliseconds), false on time-out.
  bool Wait(int timeoutMs);
  void Release();
  bool Held() const { return held_; }
  const std::string& LockPath() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace rudoz::nativedb
