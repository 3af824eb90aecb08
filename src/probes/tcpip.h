#pragma once
// TCP/IP on this workstation: is it bound to every network interface, does the Windows Sockets
// stack work, and does the TCP/IP port filtering let the product's ports through. The filter
// lists are multi-string registry values of each interface under
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces.
//
// A filter or context value stored as REG_SZ, REG_EXPAND_SZ or REG_DWORD raises
// platform::ERegistryException("Invalid data type for '<name>'"), and one larger than the
// 2048-byte read buffer raises platform::ERegistryException naming the value and its size; the
// probes do not catch either, so the verification pass ends with that message.
#include <cstdint>
#include <span>
#include <string>

namespace rudoz {

inline constexpr const char* kTcpIpInterfacesKey =
    "\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces";
// Values are read into a zero-filled buffer of this size.
inline constexpr std::size_t kTcpIpValueBufferSize = 2048;

// The ports the product needs, in the order they are reported.
inline constexpr int NeededTcpPorts[] = {2638, 46210, 46211, 46212, 46213};
inline constexpr int NeededUdpPorts[] = {2638};

// True unless some interface has an "NTEContextList" value of at most 1 byte.
bool IsTcpIpBound();
// True when the host name "localhost" resolves (Windows Sockets must have been started).
bool IsTcpIpWorking();
// True when the port filtering lets every needed port through (blocked is then empty);
// otherwise false with blocked naming what the first interface that blocks something blocks,
// items separated by ", " ("T46211, T46212, T46213", "U2638", "All TCP Ports, All UDP Ports").
bool CheckPortFiltering(std::string& blocked);
// Switches every existing "TCPAllowedPorts" and "UDPAllowedPorts" value to the list holding the
// single entry "0" (all ports). Creates no value and touches no other. True unless a write
// failed; an Interfaces key that cannot be opened with full access writes nothing and is true.
bool RemovePortFiltering();

// The first count bytes of a raw multi-string value as text with one line (CR LF) per entry:
// NUL bytes and commas both split. Never reads past the buffer, whatever count says.
std::string MultiSzToText(std::span<const std::uint8_t> buffer, long count);
// Compares the lines of text with a table of needed ports. True when no non-empty line is left,
// when the only line is "0", or when every port is listed; otherwise false, and blocked lists
// the missing ports as prefix + port ("T46211"), separated by ", ".
bool CollectBlockedPorts(const std::string& text, std::span<const int> neededPorts, char prefix, std::string& blocked);

// Windows Sockets 2.2 for the life of the process: started once at start-up, released at
// shutdown only when a start-up was attempted (whatever its result).
void StartWinsock();
void StopWinsock();

}  // namespace rudoz
