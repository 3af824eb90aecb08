// Windows' firewall manager "HNetCfg.FwMgr", late-bound: the current profile type, the local
// policy and its profiles, each profile's on/off switch and whether it allows exceptions.
#include "firewall/automation_object.h"
#include "firewall/firewall_lists.h"
#include "firewall/standin_classes.h"
#include "platform/ignore_case.h"
#include "platform/machine_facts.h"

namespace rudoz::standins {

using namespace platform;

namespace {

// DISPIDs shared by the three objects, numbered from 1. Each Members table lists only its own ids,
// and each Call answers DISP_E_MEMBERNOTFOUND for anything else.
enum : DISPID {
  kCurrentProfileType = 1,
  kLocalPolicy,
  kGetProfileByType,
  kCurrentProfile,
  kFirewallEnabled,
  kExceptionsNotAllowed,
  kType
};

class Profile final : public AutomationObject {
 public:
  // A profile object holds only which profile it is. Its switches are read from the registry on
  // each property call, so registry changes between calls show up.
  explicit Profile(FirewallProfile profile) : profile_(profile) {}

 protected:
  std::span<const Member> Members() const override {
    // All three are argument-free properties, so Call ignores the argument vector.
    static constexpr Member kMembers[] = {{u"FirewallEnabled", kFirewallEnabled, false, 0},
                                          {u"ExceptionsNotAllowed", kExceptionsNotAllowed, false, 0},
                                          {u"Type", kType, false, 0}};
    return kMembers;
  }
  HRESULT Call(DISPID id, const std::vector<VARIANT>&, VARIANT& result) override {
    switch (id) {
      case kFirewallEnabled:
        // A missing "EnableFirewall" value, or one that is not a four-byte DWORD, reads as false.
        result = VARIANT::FromBool(ProfileSwitch(profile_, "EnableFirewall"));
        return S_OK;
      case kExceptionsNotAllowed:
        result = VARIANT::FromBool(ProfileSwitch(profile_, "DoNotAllowExceptions"));
        return S_OK;
      case kType:
        // Reports the profile's number, 0 for Domain and 1 for Standard.
        result = VARIANT::FromInt(static_cast<std::int32_t>(profile_));
        return S_OK;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  FirewallProfile profile_;
};

VARIANT ProfileObject(FirewallProfile profile) {
  auto* p = new Profile(profile);
  // The variant takes the new object, and the creator's reference is dropped right after, so the
  // object lives as long as the variant does.
  VARIANT v = VARIANT::FromDispatch(p);
  p->Release();  // the variant holds the only reference now
  return v;
}

class Policy final : public AutomationObject {
 public:
  explicit Policy(FirewallProfile current) : current_(current) {}

 protected:
  std::span<const Member> Members() const override {
    // GetProfileByType is the only member here with true and 1 in its last two fields, and the
    // only one whose Call reads an argument.
    static constexpr Member kMembers[] = {{u"GetProfileByType", kGetProfileByType, true, 1},
                                          {u"CurrentProfile", kCurrentProfile, false, 0}};
    return kMembers;
  }
  HRESULT Call(DISPID id, const std::vector<VARIANT>& args, VARIANT& result) override {
    if (id == kCurrentProfile) {
      // Returns a fresh profile object for the profile fixed when this policy was made.
      result = ProfileObject(current_);
      return S_OK;
    }
    if (id != kGetProfileByType) return DISP_E_MEMBERNOTFOUND;
    // Only a 32-bit integer argument is accepted; any other variant type gives
    // DISP_E_TYPEMISMATCH.
    if (args[0].vt() != VT_I4) return DISP_E_TYPEMISMATCH;
    const std::int32_t type = args[0].intVal();
    // 0 gives the domain profile and 1 gives the standard profile; any other value, such as 2,
    // gives E_INVALIDARG.
    if (type != static_cast<std::int32_t>(FirewallProfile::Domain) &&
        type != static_cast<std::int32_t>(FirewallProfile::Standard))
      return E_INVALIDARG;
    result = ProfileObject(static_cast<FirewallProfile>(type));
    return S_OK;
  }

 private:
  FirewallProfile current_;
};

class Manager final : public AutomationObject {
 public:
  // The current profile is fixed at creation and passed on to every policy this manager hands out.
  explicit Manager(FirewallProfile current) : current_(current) {}

 protected:
  std::span<const Member> Members() const override {
    static constexpr Member kMembers[] = {{u"CurrentProfileType", kCurrentProfileType, false, 0},
                                          {u"LocalPolicy", kLocalPolicy, false, 0}};
    return kMembers;
  }
  HRESULT Call(DISPID id, const std::vector<VARIANT>&, VARIANT& result) override {
    if (id == kCurrentProfileType) {
      result = VARIANT::FromInt(static_cast<std::int32_t>(current_));
      return S_OK;
    }
    if (id != kLocalPolicy) return DISP_E_MEMBERNOTFOUND;
    // Each read of LocalPolicy builds a new Policy carrying the same current profile.
    auto* policy = new Policy(current_);
    result = VARIANT::FromDispatch(policy);
    policy->Release();
    return S_OK;
  }

 private:
  FirewallProfile current_;
};

}  // namespace

HRESULT CreateFirewallManager(const GUID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Without machine facts no manager can be made, and the caller gets E_FAIL with *out already
  // null.
  const IMachineFacts* facts = CurrentFacts();
  if (!facts) return E_FAIL;
  // A workstation can say that its firewall manager is gone even though it is registered.
  if (EqualsIgnoreCase(facts->Get("WindowsFirewall", "Manager", "available"), "missing")) return REGDB_E_CLASSNOTREG;
  // The current profile is decided once, here, from the facts.
  auto* manager = new Manager(CurrentProfile(*facts));
  HRESULT hr = manager->QueryInterface(iid, out);
  // Drops the creation reference. Whatever QueryInterface handed back is then the only reference
  // left.
  manager->Release();
  return hr;
}

}  // namespace rudoz::standins
