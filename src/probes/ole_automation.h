#pragma once
// Late-bound automation: an object created by its ProgID and driven by member names through
// IDispatch, as a script would. Every failure raises EOleSysError.
#include <initializer_list>
#include <string_view>

#include "platform/com.h"

namespace rudoz {

// CLSIDFromProgID, then CoCreateInstance (in-process and local server) asking for IDispatch. A
// failure raises EOleSysError with the message `<system text>, ProgID: "<progId>"`.
platform::ComPtr<platform::IDispatch> CreateOleObject(std::u16string_view progId);

// Reads a property.
platform::VARIANT DispatchGet(platform::IDispatch& object, std::u16string_view name);
// Calls a method with arguments given in their natural order.
platform::VARIANT DispatchCall(platform::IDispatch& object, std::u16string_view name,
                               std::initializer_list<platform::VARIANT> args);

// Conversions of automation results; a value of another type raises EOleSysError (type mismatch).
bool VariantToBool(const platform::VARIANT& v);
std::int32_t VariantToInt(const platform::VARIANT& v);
platform::ComPtr<platform::IDispatch> VariantToDispatch(const platform::VARIANT& v);

}  // namespace rudoz
