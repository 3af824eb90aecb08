// The product's firewall administration object: reports the workstation's administration mode
// and checks and adds exceptions in the lists of the current profile. Whether the firewall is
// on plays no part.
#include <cstdlib>

#include "firewall/com_object.h"
#include "firewall/firewall_lists.h"
#include "firewall/standin_classes.h"
#include "platform/cp1252.h"
#include "platform/firewall_interfaces.h"
#include "platform/machine_facts.h"
#include "platform/text.h"

namespace rudoz::standins {

using namespace platform;

namespace {

// Any true becomes VARIANT_TRUE, and false becomes VARIANT_FALSE.
VARIANT_BOOL ComBool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

// A null pointer becomes an empty string, which lets optional name arguments be null.
std::string Narrow(const char16_t* text) { return text ? cp1252::FromUtf16(text) : std::string(); }

class FirewallAdministrator final : public ComObject<IFirewallAdministrator> {
 public:
  // The profile and mode are read once, here. Changes to the facts afterwards are not seen by this
  // object.
  explicit FirewallAdministrator(const IMachineFacts& facts)
      : ComObject(IID_IFirewallAdministrator), profile_(CurrentProfile(facts)), mode_(ModeOf(facts)) {}

  // Hand passes on the creator's reference. If the requested interface is not supported, its
  // Release drops the count to zero and deletes the new object, so nothing leaks on failure.
  static HRESULT Create(const GUID& iid, void** out) {
    const IMachineFacts* facts = CurrentFacts();
    if (!facts) return E_FAIL;
    return (new FirewallAdministrator(*facts))->Hand(iid, out);
  }

  HRESULT GetFirewallMode(std::int32_t* mode) override {
    if (!mode) return E_POINTER;
    *mode = mode_;
    return S_OK;
  }

  HRESULT AddApplication(const char16_t* path, const char16_t* name, VARIANT_BOOL* succeeded) override {
    if (!path || !succeeded) return E_POINTER;
    *succeeded = ComBool(SetProgramException(profile_, Narrow(path), Narrow(name), true));
    return S_OK;
  }

  HRESULT RemoveApplication(const char16_t* path, VARIANT_BOOL* succeeded) override {
    if (!path || !succeeded) return E_POINTER;
    *succeeded = ComBool(DisableProgramException(profile_, Narrow(path)));
    return S_OK;
  }

  HRESULT IsApplicationAllowed(const char16_t* path, VARIANT_BOOL* present) override {
    if (!path || !present) return E_POINTER;
    *present = ComBool(IsProgramExceptionPresent(profile_, Narrow(path)));
    return S_OK;
  }

  HRESULT AddPort(const char16_t* name, std::int32_t port, VARIANT_BOOL tcp, VARIANT_BOOL* succeeded) override {
    if (!succeeded) return E_POINTER;
    // Ports outside 1 to 65535 are refused before the lists are touched. Any non-zero tcp value
    // counts as TCP.
    if (port < 1 || port > 65535) return E_INVALIDARG;
    *succeeded = ComBool(SetPortException(profile_, Narrow(name), port, tcp != VARIANT_FALSE, true));
    return S_OK;
  }

  HRESULT RemovePort(std::int32_t port, VARIANT_BOOL tcp, VARIANT_BOOL* succeeded) override {
    if (!succeeded) return E_POINTER;
    if (port < 1 || port > 65535) return E_INVALIDARG;
    *succeeded = ComBool(DisablePortException(profile_, port, tcp != VARIANT_FALSE));
    return S_OK;
  }

  // Unlike AddPort and RemovePort, this does not check the range; an impossible port is passed to
  // the lookup as it is.
  HRESULT IsPortOpen(std::int32_t port, VARIANT_BOOL tcp, VARIANT_BOOL* present) override {
    if (!present) return E_POINTER;
    *present = ComBool(IsPortExceptionPresent(profile_, port, tcp != VARIANT_FALSE));
    return S_OK;
  }

  // The second pair of port methods works on the same lists.
  HRESULT AddPortEx(const char16_t* name, std::int32_t port, VARIANT_BOOL tcp, VARIANT_BOOL* succeeded) override {
    return AddPort(name, port, tcp, succeeded);
  }
  HRESULT RemovePortEx(std::int32_t port, VARIANT_BOOL tcp, VARIANT_BOOL* succeeded) override {
    return RemovePort(port, tcp, succeeded);
  }
  HRESULT IsPortOpenEx(std::int32_t port, VARIANT_BOOL tcp, VARIANT_BOOL* present) override {
    return IsPortOpen(port, tcp, present);
  }

 private:
  // [FirewallAdministrator] Mode, 2 by default. The workstation has checked that it is a 32-bit
  // number; the interface reports it as a signed 32-bit integer.
  static std::int32_t ModeOf(const IMachineFacts& facts) {
    // A missing or unparsable Mode gives 2.
    const std::int64_t mode = ParseDecimal(facts.Get("FirewallAdministrator", "Mode", "2")).value_or(2);
    // Passing through uint32 keeps the low 32 bits, so a Mode of 4294967295 is reported as -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(mode));
  }

  FirewallProfile profile_;
  std::int32_t mode_;
};

}  // namespace

HRESULT CreateFirewallAdministrator(const GUID& iid, void** out) { return FirewallAdministrator::Create(iid, out); }

}  // namespace rudoz::standins
