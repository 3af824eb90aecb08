#pragma once
// An object that hands out interfaces without reference counting: its lifetime belongs to its
// owner, so AddRef and Release do nothing and answer -1, and QueryInterface answers from the
// interfaces the class declares.
#include <cstdint>

#include "platform/com.h"

namespace rudoz::nativedb {

class TNonInterfacedObject : public platform::IUnknown {
 public:
  TNonInterfacedObject() = default;
  virtual ~TNonInterfacedObject() = default;
  TNonInterfacedObject(const TNonInterfacedObject&) = delete;
  TNonInterfacedObject& operator=(const TNonInterfacedObject&) = delete;

  platform::HRESULT QueryInterface(const platform::GUID& iid, void** out) override;
  std::uint32_t AddRef() override { return static_cast<std::uint32_t>(-1); }
  std::uint32_t Release() override { return static_cast<std::uint32_t>(-1); }

 protected:
  // The class's interface table: the object's interface for iid, or none. The base answers
  // IUnknown.
  virtual void* InterfaceEntry(const platform::GUID& iid);
};

}  // namespace rudoz::nativedb
