/*
 * Turns failed COM result codes into EOleSysError exceptions.
 */
#include "probes/ole_error.h"

#include "platform/errors.h"

namespace rudoz {

void OleCheck(platform::HRESULT hr) {
  if (platform::FAILED(hr)) throw EOleSysError(platform::SystemErrorText(hr), hr);
}

}  // namespace rudoz
