#pragma once
// Serial communication devices over termios. The program names a port "COM<n>" or "\\.\COM<n>";
// port n is the device file that the settings give it (see GetCommDevicePath). Every operation
// leaves the Windows error of its failure as the thread's last error (WinError.h).
#include <string>

#include "platform/win32/WinError.h"

namespace win32 {

using CommHandle = int;  // the device's file descriptor
constexpr CommHandle INVALID_COMM_HANDLE = -1;

// Pending communication errors, as ClearCommError reports them.
constexpr DWORD CE_RXOVER = 0x0001;
constexpr DWORD CE_OVERRUN = 0x0002;
constexpr DWORD CE_RXPARITY = 0x0004;
constexpr DWORD CE_FRAME = 0x0008;
constexpr DWORD CE_BREAK = 0x0010;

// The settings of a port that the program reads and writes.
struct CommState {
  DWORD baudRate = 9600;
  uint8_t byteSize = 8;
  uint8_t parity = 0;    // 0 none, 1 odd, 2 even
  uint8_t stopBits = 0;  // 0 one, 1 one and a half (two on this system), 2 two
  bool parityCheck = false;
  bool outxCtsFlow = false;  // output flow control by CTS (RTS/CTS handshake)
  bool dtrControlEnable = false;
  bool rtsControlEnable = false;
  bool outX = false;  // XON/XOFF on output
  bool inX = false;   // XON/XOFF on input
  char xonChar = 17;
  char xoffChar = 19;
};

// Port number named by a device name ("COM5", "\\.\COM12"); 0 when it names none.
int GetCommPortNumber(const std::string& deviceName);

// Device file of port n: the environment variable QZ_COM<n>, else the key "COM<n>" of section "Qz"
// of the INI file at iniPath, else /dev/ttyS<n-1>. Empty for a port below 1.
std::string GetCommDevicePath(int port, const std::string& iniPath);

// Opens the port for reading and writing, without becoming its controlling terminal.
CommHandle OpenCommDevice(const std::string& deviceName, const std::string& iniPath);
bool CloseCommDevice(CommHandle handle);

bool GetCommState(CommHandle handle, CommState* state);
// Puts the port in raw mode with the given settings; fails when the device does not take them.
bool SetCommState(CommHandle handle, const CommState& state);
// The kernel keeps the queues and reports no events here: both only check the handle.
bool SetCommMask(CommHandle handle, DWORD mask);
bool SetupComm(CommHandle handle, DWORD inQueue, DWORD outQueue);

// Waits at most timeoutMs for the first byte, then reads what has arrived, up to count bytes.
// Nothing arriving in time is not a failure: *read is 0.
bool ReadComm(CommHandle handle, void* buffer, DWORD count, DWORD* read, int timeoutMs);
bool WriteComm(CommHandle handle, const void* buffer, DWORD count, DWORD* written);
bool GetCommInputCount(CommHandle handle, DWORD* count);
// The errors met since the last call (CE_ flags); devices that count none report 0.
bool ClearCommError(CommHandle handle, DWORD* errors);
bool SetCommBreak(CommHandle handle);
bool ClearCommBreak(CommHandle handle);
// All I/O here is synchronous, so nothing is ever pending: only checks the handle.
bool CancelIo(CommHandle handle);

}  // namespace win32
