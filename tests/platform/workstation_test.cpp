/*
 * Tests Workstation, which opens a folder holding workstation.ini, registry.reg and files laid out
 * under drive paths, and answers Windows-like file, registry, COM, socket, service and window
 * queries from those facts. WorkstationBuilder assembles such a folder: File, Dir, Ini and Reg
 * collect contents, Write puts them on disk under folder(), and Open yields a workstation.
 * Malformed or out-of-range facts and irregular or escaping files make Workstation::Open throw
 * WorkstationError naming the file. Path lookups ignore case and stay inside the folder. Registry
 * writes need administrator rights and are saved back to registry.reg by a step that the io
 * write-point hook can fail.
 */
#include "platform/workstation/workstation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/errors.h"
#include "platform/host_io.h"
#include "support/workstation_builder.h"

namespace rudoz::platform {
namespace {

using testing::ReadHostFile;
using testing::WorkstationBuilder;
using testing::WriteHostFile;

// An interface key under HKLM, opened once with and once without a leading backslash.
constexpr const char* kIfKey = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\{A1}";

TEST(Workstation, MissingFolderAndBrokenFilesAreStartUpErrors) {
  // A folder that does not exist fails to open.
  EXPECT_THROW(Workstation::Open("/nonexistent/rudoz"), WorkstationError);
  WorkstationBuilder b;
  b.Write();
  WriteHostFile(b.folder() + "/workstation.ini", "[System]\nMajorVersion=5\nthis line is no key\n");
  try {
    Workstation::Open(b.folder());
    FAIL();
  } catch (const WorkstationError& e) {
    EXPECT_EQ(std::string(e.what()),
              b.folder() + "/workstation.ini, line 3: expected 'key=value', a [section] or a ';' comment");
  }
  // An unclosed section header is rejected as well.
  WriteHostFile(b.folder() + "/workstation.ini", "[System\n");
  EXPECT_THROW(Workstation::Open(b.folder()), WorkstationError);
}

TEST(Workstation, PathsIgnoreCaseAndNeverLeaveTheFolder) {
  WorkstationBuilder b;
  // ProgramDir=C:\Data makes relative paths resolve under C:\Data.
  b.File("C:\\Data\\Shop\\SvrMsgs20081203.log", "x").Ini("[System]\nProgramDir=C:\\Data\n");
  auto ws = b.Open();
  IFileSystem& f = ws->Files();
  // Names are matched case-insensitively, and forward slashes count as separators.
  EXPECT_TRUE(f.FileExists("c:\\DATA\\shop\\svrmsgs20081203.LOG"));
  EXPECT_TRUE(f.FileExists("C:/Data/Shop/SvrMsgs20081203.log"));
  EXPECT_TRUE(f.DirectoryExists("C:\\Data\\Shop\\"));
  // A file is not reported as a directory.
  EXPECT_FALSE(f.DirectoryExists("C:\\Data\\Shop\\SvrMsgs20081203.log"));
  EXPECT_TRUE(f.FileExists("Shop\\SvrMsgs20081203.log"));  // relative to the program directory
  EXPECT_TRUE(f.FileExists("C:\\..\\..\\Data\\Shop\\SvrMsgs20081203.log"));
  // UNC paths and other drives name nothing.
  EXPECT_FALSE(f.FileExists("\\\\SERVER1\\C\\Data\\Shop\\SvrMsgs20081203.log"));
  EXPECT_FALSE(f.FileExists("D:\\Data\\Shop\\SvrMsgs20081203.log"));
  // Climbing with .. does not reach registry.reg in the workstation folder either.
  EXPECT_FALSE(f.FileExists("C:\\..\\..\\registry.reg"));
  // Wildcards match case-insensitively, and results keep the stored spelling.
  auto found = f.FindFiles("C:\\data\\SHOP\\svrmsgs*.LOG");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "SvrMsgs20081203.log");
  // ProgramDir comes back with a trailing backslash.
  EXPECT_EQ(f.ProgramDir(), "C:\\Data\\");
}

TEST(Workstation, TrailingBlanksAndDotsGoOnlyFromTheLastName) {
  WorkstationBuilder b;
  b.File("C:\\Data\\Shop\\a.log", "x");
  auto ws = b.Open();
  struct Case {
    const char* path;
    bool directory;
    bool exists;
  };
  // Blanks and dots are stripped only from the final name, so 'Shop   ' and 'a.log .' match but
  // blanks before a separator do not; among inner names, only 'Data.' with a single dot still
  // finds Data.
  const Case cases[] = {
      {"C:\\Data\\Shop   ", true, true},        {"C:\\Data\\Shop. .", true, true},
      {"C:\\Data\\Shop\\a.log .", false, true}, {"C:\\Data\\Shop   \\", true, false},
      {"C:\\Data   \\Shop", true, false},       {"C:\\Data\\Shop   \\a.log", false, false},
      {"C:\\Data.\\Shop", true, true},          {"C:\\Data..\\Shop", true, false},
  };
  for (const Case& c : cases) {
    // Each case goes to DirectoryExists or FileExists, as its flag says.
    const bool found = c.directory ? ws->Files().DirectoryExists(c.path) : ws->Files().FileExists(c.path);
    EXPECT_EQ(found, c.exists) << c.path;
  }
}

TEST(Workstation, LockedFilesAnswerWithASharingViolation) {
  WorkstationBuilder b;
  // The [Locks] entry is matched case-insensitively against the opened path.
  b.File("C:\\Data\\a.log", "abc").Ini("[Locks]\nl1=c:\\data\\A.LOG\n");
  auto ws = b.Open();
  std::unique_ptr<IReadFile> file;
  // A locked file answers ERROR_SHARING_VIOLATION, and a missing one ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(ws->Files().OpenShared("C:\\Data\\a.log", file), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(ws->Files().OpenShared("C:\\Data\\b.log", file), ERROR_FILE_NOT_FOUND);
}

TEST(Workstation, RegistryReadsFollowTheAnsiCalls) {
  WorkstationBuilder b;
  // hex(7) stores a multi-string as UTF-16LE bytes, and Name holds é as UTF-8 in the file.
  b.Reg(std::string("[HKEY_LOCAL_MACHINE\\") + kIfKey +
        "]\n"
        "\"TCPAllowedPorts\"=hex(7):30,00,00,00,00,00\n"
        "\"Name\"=\"Caf\xC3\xA9\"\n"
        "\"Count\"=dword:0000002a\n");
  auto ws = b.Open();
  std::unique_ptr<IRegistryKey> key;
  // The key path may start with a backslash.
  ASSERT_EQ(ws->Registry().OpenKey(RootKey::LocalMachine, std::string("\\") + kIfKey, KEY_READ, key), ERROR_SUCCESS);
  RegData d;
  // Value names are looked up case-insensitively.
  ASSERT_EQ(key->QueryValue("tcpallowedports", d), ERROR_SUCCESS);
  EXPECT_EQ(d.type, REG_MULTI_SZ);
  // The six UTF-16 bytes come back narrowed to three single-byte characters: '0', the string's end
  // and the list's end.
  EXPECT_EQ(d.bytes, (std::vector<std::uint8_t>{'0', 0, 0}));
  // The UTF-8 é is returned as the single byte 0xE9.
  EXPECT_EQ(ReadRegString(*key, "Name"), "Caf\xE9");
  // A missing value reads as an empty string, while a DWORD value is not a string and throws.
  EXPECT_EQ(ReadRegString(*key, "Missing"), "");
  EXPECT_THROW(ReadRegString(*key, "Count"), ERegistryException);
  EXPECT_EQ(key->SetValue("Count", REG_DWORD, "\1\0\0\0", 4), ERROR_ACCESS_DENIED);  // read-only
  // A key absent from registry.reg is not found.
  EXPECT_EQ(ws->Registry().OpenKey(RootKey::LocalMachine, "SOFTWARE\\Nothing", KEY_READ, key), ERROR_FILE_NOT_FOUND);
}

TEST(Workstation, WritesNeedAnAdministratorAndLandInTheFile) {
  WorkstationBuilder b;
  b.Reg(std::string("[HKEY_LOCAL_MACHINE\\") + kIfKey + "]\n\"UDPAllowedPorts\"=hex(7):00,00\n");
  {
    // With Administrator=0, a request for full access to the key is refused.
    b.Ini("[User]\nAdministrator=0\n");
    auto ws = b.Open();
    std::unique_ptr<IRegistryKey> key;
    EXPECT_EQ(ws->Registry().OpenKey(RootKey::LocalMachine, kIfKey, KEY_ALL_ACCESS, key), ERROR_ACCESS_DENIED);
  }
  // With an empty workstation.ini, the same request succeeds.
  WriteHostFile(b.folder() + "/workstation.ini", "");
  // The block above destroyed the first workstation before this one opens the folder.
  auto ws = Workstation::Open(b.folder());
  std::unique_ptr<IRegistryKey> key;
  ASSERT_EQ(ws->Registry().OpenKey(RootKey::LocalMachine, kIfKey, KEY_ALL_ACCESS, key), ERROR_SUCCESS);
  // The three ANSI bytes are widened back to UTF-16, giving the six bytes seen in the rewritten
  // file.
  ASSERT_EQ(key->SetValue("UDPAllowedPorts", REG_MULTI_SZ, "0\0\0", 3), ERROR_SUCCESS);
  // The whole file is rewritten with the standard header, the key and its one value.
  EXPECT_EQ(ReadHostFile(b.folder() + "/registry.reg"),
            std::string("Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\") + kIfKey +
                "]\n\"UDPAllowedPorts\"=hex(7):30,00,00,00,00,00\n");
}

TEST(Workstation, AFailedWriteKeepsTheOldRegistry) {
  WorkstationBuilder b;
  b.Reg("[HKEY_LOCAL_MACHINE\\A]\n\"V\"=dword:00000001\n");
  auto ws = b.Open();
  const std::string before = ReadHostFile(b.folder() + "/registry.reg");
  std::unique_ptr<IRegistryKey> key;
  ASSERT_EQ(ws->Registry().OpenKey(RootKey::LocalMachine, "A", KEY_ALL_ACCESS, key), ERROR_SUCCESS);
  // The new file cannot be put in place (the disk is full when it is renamed).
  io::SetWritePointHook([](const io::WritePoint& p) { return p.kind == io::WriteKind::Rename ? ENOSPC : 0; });
  // The failed rename surfaces as ERROR_WRITE_FAULT.
  EXPECT_EQ(key->SetValue("V", REG_DWORD, "\2\0\0\0", 4), ERROR_WRITE_FAULT);
  io::SetWritePointHook({});
  EXPECT_EQ(ReadHostFile(b.folder() + "/registry.reg"), before);
  RegData d;
  key->QueryValue("V", d);
  // The value read through the key is still 1, so a failed save leaves both the file and the key
  // as they were.
  EXPECT_EQ(d.bytes[0], 1);
}

// A registry file whose mode lets nobody write it stays as it is, even for root: the fix fails.
// A writable one keeps its mode and owner.
TEST(Workstation, TheFixKeepsTheRegistryFilesModeAndOwner) {
  WorkstationBuilder b;
  b.Reg("[HKEY_LOCAL_MACHINE\\A]\n\"V\"=dword:00000001\n");
  auto ws = b.Open();
  const std::string file = b.folder() + "/registry.reg";
  const std::string before = ReadHostFile(file);
  std::unique_ptr<IRegistryKey> key;
  ASSERT_EQ(ws->Registry().OpenKey(RootKey::LocalMachine, "A", KEY_ALL_ACCESS, key), ERROR_SUCCESS);
  // With the file read-only for everyone, SetValue fails without touching its content or mode.
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  EXPECT_EQ(key->SetValue("V", REG_DWORD, "\2\0\0\0", 4), ERROR_WRITE_FAULT);
  EXPECT_EQ(ReadHostFile(file), before);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);

  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  // Setting new owner ids needs root, as in the host file tests.
  ASSERT_EQ(::chown(file.c_str(), 4321, 4321), 0);
  // A successful save keeps the changed mode 0600 and owner 4321.
  EXPECT_EQ(key->SetValue("V", REG_DWORD, "\3\0\0\0", 4), ERROR_SUCCESS);
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_NE(ReadHostFile(file), before);
}

// A reader running beside a writer that keeps rewriting the registry only ever sees a whole
// old or a whole new file.
TEST(Workstation, ReadersNeverSeeAHalfWrittenRegistry) {
  WorkstationBuilder b;
  std::string big;
  // Each filler line is about 120 bytes, so the 400 of them make the file close to 50 KB.
  for (int i = 0; i < 400; ++i) big += "\"Filler" + std::to_string(i) + "\"=\"" + std::string(100, 'x') + "\"\n";
  b.Reg("[HKEY_LOCAL_MACHINE\\A]\n\"V\"=dword:00000000\n" + big);
  b.Write();
  const std::string path = b.folder() + "/registry.reg";
  // The writer runs in a child process with its own Workstation and rewrites registry.reg 200
  // times.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto ws = Workstation::Open(b.folder());
    std::unique_ptr<IRegistryKey> key;
    ws->Registry().OpenKey(RootKey::LocalMachine, "A", KEY_ALL_ACCESS, key);
    // The counter's four bytes serve as the DWORD data.
    for (std::uint32_t i = 1; i <= 200; ++i) key->SetValue("V", REG_DWORD, &i, 4);
    ::_exit(0);
  }
  int reads = 0;
  // waitpid with WNOHANG returns 0 while the child runs, and the reads == 0 clause forces one read
  // even if the child has already finished.
  while (::waitpid(child, nullptr, WNOHANG) == 0 || reads == 0) {
    std::string text = ReadHostFile(path);
    RegistryFile rf = RegistryFile::Parse(text, "registry.reg");  // throws on a torn file
    // V plus the 400 fillers gives 401 values in any whole file.
    ASSERT_EQ(rf.Values("HKLM\\A").size(), 401u);
    ++reads;
  }
  EXPECT_GT(reads, 0);
}

TEST(Workstation, ComCreationFollowsRegistrationAndConsent) {
  // The class id is tied only to the factory registered below, which counts its calls.
  static const GUID kClass = MakeGuid("{0A9A2713-AD44-4FEF-9247-02ACF9D0C95F}");
  int created = 0;
  // Counting calls lets the test prove that none of the calls below reaches the factory.
  RegisterComClass(kClass, [&](const GUID&, void** out) {
    ++created;
    *out = nullptr;
    return S_OK;
  });
  // registry.reg only maps the ProgID to the class id, and ElevationConsent=0 declines elevation.
  WorkstationBuilder b;
  b.Reg("[HKEY_CLASSES_ROOT\\Some.Prog\\CLSID]\n@=\"{0A9A2713-AD44-4FEF-9247-02ACF9D0C95F}\"\n")
      .Ini("[User]\nElevationConsent=0\n");
  auto ws = b.Open();
  void* p = nullptr;
  // Although a factory is registered, creation fails with REGDB_E_CLASSNOTREG.
  EXPECT_EQ(ws->Com().CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown, &p),
            REGDB_E_CLASSNOTREG);
  GUID clsid;
  // ProgIDs are matched case-insensitively.
  EXPECT_EQ(ws->Com().CLSIDFromProgID(u"some.prog", clsid), S_OK);
  EXPECT_EQ(clsid, kClass);
  // A ProgID missing from registry.reg gives CO_E_CLASSSTRING.
  EXPECT_EQ(ws->Com().CLSIDFromProgID(u"HNetCfg.FwMgr", clsid), CO_E_CLASSSTRING);
  // With consent off, the elevation moniker is refused as cancelled by the user.
  EXPECT_EQ(ws->Com().CoGetObject(u"Elevation:Administrator!new:{0A9A2713-AD44-4FEF-9247-02ACF9D0C95F}", nullptr,
                                  IID_IUnknown, &p),
            HRESULT_ERROR_CANCELLED);
  EXPECT_EQ(created, 0);
  // SystemErrorText turns these HRESULTs into their message texts.
  EXPECT_EQ(SystemErrorText(REGDB_E_CLASSNOTREG), "Class not registered");
  EXPECT_EQ(SystemErrorText(HRESULT_ERROR_CANCELLED), "The operation was canceled by the user");
}

TEST(Workstation, HostLookUpsNeedStartedWorkingSockets) {
  WorkstationBuilder b;
  b.Ini("[Hosts]\nSERVER1=127.0.0.1\n");
  auto ws = b.Open();
  ISockets& s = ws->Sockets();
  // Lookups fail until Startup has run.
  EXPECT_FALSE(s.GetHostByName("localhost"));
  ASSERT_EQ(s.Startup(0x0202), 0);
  // Names match case-insensitively; localhost resolves without a [Hosts] entry and reports its
  // official name in lower case.
  EXPECT_EQ(s.GetHostByName("LOCALHOST")->officialName, "localhost");
  // [Hosts] supplies the addresses of other names.
  EXPECT_EQ(s.GetHostByName("server1")->addresses, std::vector<std::string>{"127.0.0.1"});
  EXPECT_FALSE(s.GetHostByName("POS2"));

  WorkstationBuilder broken;
  // Sockets=broken makes Startup fail and keeps lookups failing.
  broken.Ini("[Network]\nSockets=broken\n");
  auto ws2 = broken.Open();
  EXPECT_NE(ws2->Sockets().Startup(0x0202), 0);
  EXPECT_FALSE(ws2->Sockets().GetHostByName("localhost"));
}

TEST(Workstation, ServicesAndWindowsComeFromTheFacts) {
  WorkstationBuilder b;
  // Once the .reg escapes are undone, ImagePath holds a quoted program path followed by -x.
  b.Reg(
       "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\KVPOSDBServiceV8]\n"
       "\"ImagePath\"=\"\\\"C:\\\\DB\\\\KVPOSDBService.exe\\\" -x\"\n"
       "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Other]\n")
      .Ini(
          "[Services]\nKVPOSDBServiceV8=paused\nGhost=running\n[TopLevelWindows]\nw1=Shell_TrayWnd\nw2=kvposdbservice "
          "v8 application class\n");
  auto ws = b.Open();
  LONG err;
  auto scm = ws->Services().OpenSCManager(SC_MANAGER_CONNECT, err);
  // Service names match case-insensitively, and the state comes from [Services].
  auto svc = scm->OpenService("kvposdbservicev8", SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS, err);
  ASSERT_TRUE(svc);
  DWORD state = 0;
  ASSERT_TRUE(svc->QueryStatus(state));
  EXPECT_EQ(state, SERVICE_PAUSED);
  std::string path;
  // A 10-byte buffer is too small for the path, so the query fails; QueryConfigSize gives the size
  // needed.
  EXPECT_FALSE(svc->QueryConfigBinaryPath(10, path));
  ASSERT_TRUE(svc->QueryConfigBinaryPath(svc->QueryConfigSize(), path));
  EXPECT_EQ(path, "\"C:\\DB\\KVPOSDBService.exe\" -x");
  // A service that is in the registry but not in [Services] reports stopped.
  ASSERT_TRUE(scm->OpenService("Other", SERVICE_QUERY_STATUS, err)->QueryStatus(state));
  EXPECT_EQ(state, SERVICE_STOPPED);
  // A service named only in [Services] does not exist.
  EXPECT_FALSE(scm->OpenService("Ghost", SERVICE_QUERY_STATUS, err));
  EXPECT_EQ(err, ERROR_SERVICE_DOES_NOT_EXIST);
  std::vector<std::string> classes;
  // The callback returns false after the first class, which ends the enumeration, so only w1's
  // class is collected.
  ws->Windows().EnumTopLevelWindows([&](std::string_view c) {
    classes.emplace_back(c);
    return classes.size() < 1;
  });
  EXPECT_EQ(classes, std::vector<std::string>{"Shell_TrayWnd"});
}

}  // namespace
}  // namespace rudoz::platform

namespace rudoz::platform {
namespace {

// Facts outside what the contract allows are start-up errors naming the line, never defaults.
TEST(Workstation, FactsOutsideTheContractAreStartUpErrors) {
  struct Case {
    const char* ini;
    const char* message;
  };
  const Case cases[] = {
      {"[System]\nMajorVersion=five\n",
       "line 2: [System] MajorVersion must be a decimal number from 0 to 4294967295, not 'five'"},
      {"[System]\nBuildNumber=-1\n",
       "line 2: [System] BuildNumber must be a decimal number from 0 to 4294967295, not '-1'"},
      {"[System]\nMajorVersion=0x2\n",
       "line 2: [System] MajorVersion must be a decimal number from 0 to 4294967295, not '0x2'"},
      {"[System]\nBuildNumber=4294967296\n",
       "line 2: [System] BuildNumber must be a decimal number from 0 to 4294967295, not '4294967296'"},
      {"[System]\n\nProgramDir=Program Files\\Norvex\n",
       "line 3: [System] ProgramDir must be an absolute path such as C:\\Folder, not 'Program Files\\Norvex'"},
      {"[User]\nAdministrator=yes\n", "line 2: [User] Administrator must be one of 0, 1, not 'yes'"},
      {"[Services]\nKVPOSDBServiceV8=started\n",
       "line 2: [Services] KVPOSDBServiceV8 must be one of stopped, start pending, stop pending, running, continue "
       "pending, pause pending, paused, not 'started'"},
      {"[Network]\nSockets=flaky\n", "line 2: [Network] Sockets must be one of working, broken, not 'flaky'"},
      {"[WindowsFirewall]\nCurrentProfile=public\n",
       "line 2: [WindowsFirewall] CurrentProfile must be one of standard, domain, not 'public'"},
      {"[FirewallAdministrator]\nMode=two\n",
       "line 2: [FirewallAdministrator] Mode must be a decimal number from 0 to 4294967295, not 'two'"},
      {"[Network]\nInternet=yes\n", "line 2: [Network] Internet must be one of 0, 1, not 'yes'"},
      {"[System]\nMessageFont=Tahoma\n",
       "line 2: [System] MessageFont must be a face and a size in points such as Tahoma,8, not 'Tahoma'"},
      {"[System]\nMessageFont=Tahoma,0\n",
       "line 2: [System] MessageFont must be a face and a size in points such as Tahoma,8, not 'Tahoma,0'"},
      {"[System]\nMessageFont=,8\n",
       "line 2: [System] MessageFont must be a face and a size in points such as Tahoma,8, not ',8'"},
  };
  // Every case gets a fresh folder, so one bad fact cannot mask another.
  for (const Case& c : cases) {
    testing::WorkstationBuilder b;
    b.Ini(c.ini);
    b.Write();
    try {
      Workstation::Open(b.folder());
      // ADD_FAILURE rather than FAIL keeps the loop running through the remaining cases.
      ADD_FAILURE() << c.ini;
    } catch (const WorkstationError& e) {
      EXPECT_EQ(std::string(e.what()), b.folder() + "/workstation.ini, " + c.message);
    }
  }
  testing::WorkstationBuilder fine;
  // An empty CommonAppData, a plus sign, leading zeros and a state written in different case are
  // all accepted.
  fine.Ini(
      "[System]\nCommonAppData=\nMajorVersion=+06\nMinorVersion=08\nBuildNumber=02600\n[Services]\nA=Start Pending\n");
  auto ws = fine.Open();
  OSVERSIONINFOA info{};
  ASSERT_TRUE(ws->System().GetVersionEx(info));
  EXPECT_EQ(info.dwMajorVersion, 6u);
  EXPECT_EQ(info.dwMinorVersion, 8u);
  EXPECT_EQ(info.dwBuildNumber, 2600u);  // leading zeros are decimal, not octal
}

// CR, LF and CR LF each end a line of workstation.ini, as Windows' profile reader reads them.
TEST(Workstation, IniLinesEndAtCrOrLfOrCrLf) {
  testing::WorkstationBuilder b;
  b.Ini("[System]\rComputerName=OLDMAC\r\r[User]\r\nAdministrator=0\nShortDateFormat=d.M.yyyy\r");
  auto ws = b.Open();
  EXPECT_EQ(ws->ini().Get("System", "ComputerName"), "OLDMAC");
  // IsAdministrator follows Administrator=0.
  EXPECT_FALSE(ws->IsAdministrator());
  EXPECT_EQ(ws->ini().Get("User", "ShortDateFormat"), "d.M.yyyy");
  EXPECT_EQ(ws->ini().LineOf("User", "Administrator"), 5);
}

// Only regular files are read: a folder, a link loop, a FIFO (which would block the reader) or
// a device (which never ends) under the name of registry.reg or workstation.ini is a start-up
// error naming the file; so is a link that leads out of the folder.
TEST(Workstation, OnlyRegularFilesInsideTheFolderAreRead) {
  struct Case {
    const char* file;
    std::function<int(const std::string&)> make;
    const char* message;
  };
  // The cases are a directory, a link to itself, a FIFO, a link to a device and a link to a file
  // outside the folder.
  const Case cases[] = {
      {"workstation.ini", [](const std::string& p) { return ::mkdir(p.c_str(), 0755); }, "not a regular file"},
      {"workstation.ini", [](const std::string& p) { return ::symlink(p.c_str(), p.c_str()); }, "not a regular file"},
      {"registry.reg", [](const std::string& p) { return ::mkfifo(p.c_str(), 0644); }, "not a regular file"},
      {"registry.reg", [](const std::string& p) { return ::symlink("/dev/zero", p.c_str()); }, "not a regular file"},
      {"workstation.ini", [](const std::string& p) { return ::symlink("/etc/hostname", p.c_str()); },
       "leads out of the workstation folder"},
  };
  for (const Case& c : cases) {
    testing::WorkstationBuilder b;
    b.Write();
    // The file made by Write is unlinked so that each case can put another kind of object under
    // its name.
    const std::string path = b.folder() + "/" + c.file;
    ::unlink(path.c_str());
    ASSERT_EQ(c.make(path), 0) << path;
    try {
      Workstation::Open(b.folder());
      ADD_FAILURE() << c.file << " " << c.message;
    } catch (const WorkstationError& e) {
      // The message is the host path followed by the reason.
      EXPECT_EQ(std::string(e.what()), path + ": " + c.message);
    }
  }
}

// A link inside the folder that leads out of it names nothing: no path leaves the folder.
TEST(Workstation, LinksOutOfTheFolderNameNothing) {
  testing::WorkstationBuilder b;
  b.File("C:\\Data\\inside.log", "E. inside\n").Dir("C:\\Logs");
  b.Write();
  // host.log leads out of the folder, linked.log leads to a file inside it, and C:\Etc leads to a
  // directory outside.
  ASSERT_EQ(::symlink("/etc/hostname", b.HostPath("C:\\Logs\\host.log").c_str()), 0);
  ASSERT_EQ(::symlink(b.HostPath("C:\\Data\\inside.log").c_str(), b.HostPath("C:\\Logs\\linked.log").c_str()), 0);
  ASSERT_EQ(::symlink("/etc", b.HostPath("C:\\Etc").c_str()), 0);
  auto ws = b.Open();
  EXPECT_FALSE(ws->Files().FileExists("C:\\Logs\\host.log"));
  EXPECT_FALSE(ws->Files().DirectoryExists("C:\\Etc"));
  EXPECT_FALSE(ws->Files().FileExists("C:\\Etc\\hostname"));
  // A link whose target stays inside the folder still works, even when given as an absolute host
  // path.
  EXPECT_TRUE(ws->Files().FileExists("C:\\Logs\\linked.log"));
  std::unique_ptr<IReadFile> file;
  // OpenShared reports the escaping link as missing, not as denied.
  EXPECT_EQ(ws->Files().OpenShared("C:\\Logs\\host.log", file), ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace rudoz::platform
