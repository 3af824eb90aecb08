#pragma once
// The exceptions of the native database layer: a message and an error code, the SQLCODE of the
// failed call or 0 for the layer's own errors. The client-library side raises the subclass.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace rudoz::nativedb {

class ENativeException : public std::runtime_error {
 public:
  explicit ENativeException(const std::string& message, std::int32_t errorCode = 0)
      : std::runtime_error(message), errorCode_(errorCode) {}
  std::int32_t ErrorCode() const { return errorCode_; }

 private:
  std::int32_t errorCode_;
};

class EAsaException : public ENativeException {
 public:
  using ENativeException::ENativeException;
};

}  // namespace rudoz::nativedb
