/*
 * Checks and adds Windows Firewall exceptions for the product's programs, and reads whether the
 * firewall is on. The program table is built once and filtered to the rows whose files exist
 * beside the tool. Each present row is then checked or added according to the mode the firewall
 * administration object reports: port exceptions (plain or Ex calls) or program exceptions.
 * Checking uses an ordinary COM instance, while adding uses an elevated one from NT 6 on. The
 * state goes through the firewall manager's automation interface first, then the
 * connection-sharing manager.
 */
#include "probes/windows_firewall.h"

#include <exception>
#include <string_view>

#include "platform/cp1252.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "probes/installation.h"
#include "probes/ole_automation.h"
#include "probes/ole_error.h"
#include "probes/os_info.h"

namespace rudoz {

using namespace platform;

namespace {

// Asks for IUnknown first so that two failures stay apart. A class that cannot be created raises
// with its class ID in the message, while a missing interface goes to OleCheck alone.
template <class T>
ComPtr<T> CreateComObject(const GUID& clsid, const GUID& iid) {
  ComPtr<IUnknown> unknown;
  HRESULT hr =
      Com().CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown, unknown.out());
  // A success code with a null pointer is turned into a failure, so the QueryInterface call below
  // always has an object.
  if (SUCCEEDED(hr) && !unknown) hr = E_POINTER;
  if (FAILED(hr)) throw EOleSysError(SystemErrorText(hr) + ", ClassID: " + GuidToString(clsid), hr);
  ComPtr<T> object;
  hr = unknown->QueryInterface(iid, object.out());
  if (SUCCEEDED(hr) && !object) hr = E_NOINTERFACE;
  OleCheck(hr);
  return object;
}

bool IsTrue(VARIANT_BOOL b) { return b != VARIANT_FALSE; }
VARIANT_BOOL ComBool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

// The rows whose programs exist beside the tool, with their full paths.
struct TPresentProgram {
  const TFirewallProgram* row;
  std::u16string path;
};

std::vector<TPresentProgram> PresentPrograms() {
  // The relative path is appended to this text with no separator added between them.
  const std::string dir = Files().ProgramDir();
  std::vector<TPresentProgram> out;
  for (const TFirewallProgram& row : FirewallProgramTable()) {
    const std::string path = dir + row.Program;
    // Stored as UTF-16 because the COM methods take wide strings.
    if (Files().FileExists(path)) out.push_back({&row, cp1252::ToUtf16(path)});
  }
  return out;
}

// ex selects the Ex or the plain method. Any failing call raises through OleCheck.
bool PortsOpen(IFirewallAdministrator& admin, const TFirewallProgram& row, bool ex) {
  bool all = true;
  for (const TFirewallPortException& p : row.Ports) {
    VARIANT_BOOL present = VARIANT_FALSE;
    OleCheck(ex ? admin.IsPortOpenEx(p.Port, ComBool(p.Tcp), &present)
                : admin.IsPortOpen(p.Port, ComBool(p.Tcp), &present));
    if (!IsTrue(present)) all = false;  // every check of the row is still made
  }
  return all;
}

bool AddPorts(IFirewallAdministrator& admin, const TFirewallProgram& row, bool ex) {
  bool all = true;
  for (const TFirewallPortException& p : row.Ports) {
    const std::u16string name = cp1252::ToUtf16(p.Name);
    VARIANT_BOOL succeeded = VARIANT_FALSE;
    OleCheck(ex ? admin.AddPortEx(name.c_str(), p.Port, ComBool(p.Tcp), &succeeded)
                : admin.AddPort(name.c_str(), p.Port, ComBool(p.Tcp), &succeeded));
    if (!IsTrue(succeeded)) all = false;
  }
  return all;
}

// Before NT 6 the ordinary creator is used. A null object with a success code becomes E_POINTER,
// so OleCheck raises instead of returning null.
ComPtr<IFirewallAdministrator> CreateAdministratorForChanges() {
  if (GetWindowsKind() < wkWinNT6) return CoFirewallAdministrator::Create();
  // Newer Windows asks the user for consent and runs the object elevated.
  ComPtr<IFirewallAdministrator> admin;
  HRESULT hr = CreateElevatedComObject(0, CLSID_FirewallAdministrator, IID_IFirewallAdministrator, admin.out());
  if (SUCCEEDED(hr) && !admin) hr = E_POINTER;
  OleCheck(hr);
  return admin;
}

}  // namespace

const std::vector<TFirewallProgram>& FirewallProgramTable() {
  // Built on the first call and kept for the process, so every name carries the version text read
  // at that moment. The last row has no ports, so in the port modes it checks and adds nothing.
  static const std::vector<TFirewallProgram> table = [] {
    const std::string version = ProductVersionText(pv8);
    return std::vector<TFirewallProgram>{
        {"VerEvi.exe", "EFT server for RUDOZ " + version, {{"RUDOZ Eft Server", 46212, true}}},
        {"DatabaseServer\\KVPOSDBService.exe",
         "Image Server for RUDOZ " + version,
         {{"RUDOZ Image Server", 46213, true}}},
        {"DatabaseServer\\KVDBMgrN10.exe",
         "Database manager for RUDOZ " + version,
         {{"RUDOZ Database Listener", 2638, true},
          {"RUDOZ Database Listener", 2638, false},
          {"RUDOZ Production Database", 46210, true},
          {"RUDOZ Practice Database", 46211, true}}},
        {"DatabaseServer\\KVDBMgr10.exe", "Database manager for RUDOZ " + version, {}},
    };
  }();
  return table;
}

ComPtr<IFirewallAdministrator> CoFirewallAdministrator::Create() {
  return CreateComObject<IFirewallAdministrator>(CLSID_FirewallAdministrator, IID_IFirewallAdministrator);
}

ComPtr<INetSharingManager> CoNetSharingManager::Create() {
  return CreateComObject<INetSharingManager>(CLSID_NetSharingManager, IID_INetSharingManager);
}

// The mode is read once and applies to every present program. The administrator is created even
// when no program is present, so a missing object raises even then. With no present program the
// answer stays true. Example: in port mode with only VerEvi.exe present, the answer is whether TCP
// port 46212 is open.
bool AreFirewallExceptionsDefined() {
  bool answer = true;
  const std::vector<TPresentProgram> programs = PresentPrograms();
  ComPtr<IFirewallAdministrator> admin = CoFirewallAdministrator::Create();
  std::int32_t mode = 0;
  OleCheck(admin->GetFirewallMode(&mode));
  for (const TPresentProgram& p : programs) {
    // Stops at the first program that lacks an exception.
    if (!answer) break;
    switch (mode) {
      case kFirewallModePorts:
      case kFirewallModePortsEx:
        answer = PortsOpen(*admin.get(), *p.row, mode == kFirewallModePortsEx);
        break;
      case kFirewallModePrograms: {
        VARIANT_BOOL present = VARIANT_FALSE;
        OleCheck(admin->IsApplicationAllowed(p.path.c_str(), &present));
        answer = IsTrue(present);
        break;
      }
      default:
        return true;  // a mode the tool does not know: nothing to check
    }
  }
  return answer;
}

bool AddFirewallExceptions() {
  try {
    ComPtr<IFirewallAdministrator> admin = CreateAdministratorForChanges();
    std::int32_t mode = 0;
    OleCheck(admin->GetFirewallMode(&mode));
    // Any other mode is refused before anything is added.
    if (mode != kFirewallModePorts && mode != kFirewallModePrograms && mode != kFirewallModePortsEx) return false;
    bool answer = true;
    // A row whose addition reports failure does not stop the loop. A failing call raises, is
    // caught below and ends the pass with false.
    for (const TPresentProgram& p : PresentPrograms()) {
      if (mode == kFirewallModePrograms) {
        const std::u16string name = cp1252::ToUtf16(p.row->ExceptionName);
        VARIANT_BOOL succeeded = VARIANT_FALSE;
        OleCheck(admin->AddApplication(p.path.c_str(), name.c_str(), &succeeded));
        if (!IsTrue(succeeded)) answer = false;
      } else if (!AddPorts(*admin.get(), *p.row, mode == kFirewallModePortsEx)) {
        answer = false;
      }
    }
    return answer;
  } catch (const std::exception&) {
    return false;
  }
}

TFirewallState GetFirewallState() {
  try {
    // The profile type read from the manager is passed back to GetProfileByType. FirewallEnabled
    // and ExceptionsNotAllowed on that profile then choose among the three states.
    ComPtr<IDispatch> manager = CreateOleObject(ProgID_FwMgr);
    VARIANT profileType = DispatchGet(*manager.get(), u"CurrentProfileType");
    ComPtr<IDispatch> policy = VariantToDispatch(DispatchGet(*manager.get(), u"LocalPolicy"));
    ComPtr<IDispatch> profile = VariantToDispatch(DispatchCall(*policy.get(), u"GetProfileByType", {profileType}));
    if (!VariantToBool(DispatchGet(*profile.get(), u"FirewallEnabled"))) return fsDisabled;
    return VariantToBool(DispatchGet(*profile.get(), u"ExceptionsNotAllowed")) ? fsEnabledNoExceptions : fsEnabled;
  } catch (const std::exception&) {
    // No firewall manager: ask the connection-sharing manager instead.
  }
  // Reached only when the automation path raised. An installed sharing manager gives
  // fsSharingInstalled; anything else, errors included, ends as fsDisabled.
  try {
    ComPtr<INetSharingManager> sharing = CoNetSharingManager::Create();
    VARIANT_BOOL installed = VARIANT_FALSE;
    OleCheck(sharing->get_SharingInstalled(&installed));
    if (IsTrue(installed)) return fsSharingInstalled;
  } catch (const std::exception&) {
  }
  return fsDisabled;
}

}  // namespace rudoz
