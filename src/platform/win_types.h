/*
 * Declares, in the platform namespace, the Windows integer types and the constants the platform
 * interfaces use, with the same numeric values Windows gives them. Code that includes no Windows
 * header can therefore still pass registry types, error codes, HRESULTs and access rights across
 * the interfaces. SUCCEEDED and FAILED are constexpr functions here rather than macros.
 */
#pragma once
// The Windows numbers that the platform layer speaks: registry types and access rights, error
// codes, result codes and the other constants the tool's probes pass around.
#include <cstdint>

namespace rudoz::platform {

using DWORD = std::uint32_t;
using HRESULT = std::int32_t;
using LONG = std::int32_t;

// Registry value types.
enum RegType : DWORD {
  REG_NONE = 0,
  REG_SZ = 1,
  REG_EXPAND_SZ = 2,
  REG_BINARY = 3,
  REG_DWORD = 4,
  REG_DWORD_BIG_ENDIAN = 5,
  REG_LINK = 6,
  REG_MULTI_SZ = 7,
  REG_RESOURCE_LIST = 8,
  // Values 9 and 10 are not listed, so REG_QWORD follows REG_RESOURCE_LIST with a gap.
  REG_QWORD = 11,
};

// Win32 error codes the layer reports.
enum Win32Error : LONG {
  ERROR_SUCCESS = 0,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_PATH_NOT_FOUND = 3,
  ERROR_ACCESS_DENIED = 5,
  ERROR_INVALID_HANDLE = 6,
  ERROR_NOT_ENOUGH_MEMORY = 8,
  ERROR_WRITE_FAULT = 29,
  ERROR_SHARING_VIOLATION = 32,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_INSUFFICIENT_BUFFER = 122,
  ERROR_MOD_NOT_FOUND = 126,
  ERROR_BAD_EXE_FORMAT = 193,
  ERROR_MORE_DATA = 234,
  ERROR_NO_MORE_ITEMS = 259,
  ERROR_RESOURCE_DATA_NOT_FOUND = 1812,
  ERROR_RESOURCE_TYPE_NOT_FOUND = 1813,
  // Listed out of numeric order. The enumerators are unscoped, so each converts to LONG and can be
  // compared directly with a LONG return code.
  ERROR_SERVICE_DOES_NOT_EXIST = 1060,
  ERROR_CANCELLED = 1223,
};

// COM result codes.
inline constexpr HRESULT S_OK = 0;
// S_FALSE is positive, so SUCCEEDED accepts it as well as S_OK.
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
// The 0x8007 forms carry a Win32 code in their low 16 bits: here 0x57 is 87,
// ERROR_INVALID_PARAMETER.
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
// The low 16 bits, 0x04C7, equal 1223, so this is the HRESULT form of ERROR_CANCELLED.
inline constexpr HRESULT HRESULT_ERROR_CANCELLED = static_cast<HRESULT>(0x800704C7u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);

// Only the sign bit decides: 0x80004005 cast to int32 is negative, so E_FAIL fails, while 0 and 1
// succeed.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Class contexts.
inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;

// Registry access rights.
inline constexpr DWORD KEY_QUERY_VALUE = 0x0001;
inline constexpr DWORD KEY_SET_VALUE = 0x0002;
inline constexpr DWORD KEY_ENUMERATE_SUB_KEYS = 0x0008;
// 0x20019 has the KEY_QUERY_VALUE bit (0x1) and the KEY_ENUMERATE_SUB_KEYS bit (0x8), but not
// KEY_SET_VALUE (0x2), so WinKey treats a key opened with it as read-only.
inline constexpr DWORD KEY_READ = 0x20019;
inline constexpr DWORD KEY_ALL_ACCESS = 0xF003F;

// Service control manager rights and states.
inline constexpr DWORD SC_MANAGER_CONNECT = 0x0001;
inline constexpr DWORD SC_MANAGER_ENUMERATE_SERVICE = 0x0004;
inline constexpr DWORD SC_MANAGER_QUERY_LOCK_STATUS = 0x0010;
inline constexpr DWORD SERVICE_QUERY_CONFIG = 0x0001;
inline constexpr DWORD SERVICE_QUERY_STATUS = 0x0004;

enum ServiceState : DWORD {
  SERVICE_STOPPED = 1,
  SERVICE_START_PENDING = 2,
  SERVICE_STOP_PENDING = 3,
  SERVICE_RUNNING = 4,
  SERVICE_CONTINUE_PENDING = 5,
  SERVICE_PAUSE_PENDING = 6,
  SERVICE_PAUSED = 7,
};

// GetVersionEx platform ids.
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

// Special folders.
inline constexpr int CSIDL_NETWORK = 18;
inline constexpr int CSIDL_COMMON_APPDATA = 35;

// The classic Windows path limit, counted in characters including the NUL.
inline constexpr int MAX_PATH = 260;

}  // namespace rudoz::platform
