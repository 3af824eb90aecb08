/*
 * Answers interface queries from the class's interface table, refusing a null out pointer and
 * reporting E_NOINTERFACE when the table has no entry for the iid.
 */
#include "nativedb/non_interfaced_object.h"

namespace rudoz::nativedb {

platform::HRESULT TNonInterfacedObject::QueryInterface(const platform::GUID& iid, void** out) {
  if (out == nullptr) return platform::E_POINTER;
  *out = InterfaceEntry(iid);
  return *out != nullptr ? platform::S_OK : platform::E_NOINTERFACE;
}

void* TNonInterfacedObject::InterfaceEntry(const platform::GUID& iid) {
  if (iid == platform::IID_IUnknown) return static_cast<platform::IUnknown*>(this);
  return nullptr;
}

}  // namespace rudoz::nativedb
