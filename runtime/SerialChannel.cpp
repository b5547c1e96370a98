#include "runtime/SerialChannel.h"

#include <list>

#include "app/base/QzIni.h"
#include "platform/win32/SerialPort.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

// How long a read waits for its first byte; reads block the whole program, so briefly.
constexpr int kReadWaitMs = 1000;
constexpr int kQueueSize = 10240;
constexpr sLONG kDefaultErrorMask = 1046;

struct SerialChannelRecord {
  sWORD channel = 0;
  win32::CommHandle handle = win32::INVALID_COMM_HANDLE;
  bool open = false;
  sLONG portSetting = 0;
  sLONG configurationWord = 0;
  sWORD driverReference = 0;  // of the legacy serial driver: -(2 × port) - 4
};

std::list<SerialChannelRecord> gChannels;  // newest first

struct SerialResult {
  sLONG kind = 0;
  sLONG code = 0;
  std::string text;
} gResult;

SerialChannelRecord* FindChannel(sWORD channel) {
  for (SerialChannelRecord& r : gChannels)
    if (r.channel == channel) return &r;
  return nullptr;
}

SerialChannelRecord& FindOrAddChannel(sWORD channel) {
  if (SerialChannelRecord* r = FindChannel(channel)) return *r;
  gChannels.push_front(SerialChannelRecord{});
  gChannels.front().channel = channel;
  return gChannels.front();
}

// An open channel, or null (result unchanged) for an unknown or closed one.
SerialChannelRecord* OpenRecord(sWORD channel) {
  SerialChannelRecord* r = FindChannel(channel);
  return r && r->open ? r : nullptr;
}

struct BitsRow {
  sLONG mask;
  sLONG value;
  sLONG SerialConfiguration::*field;
  sLONG setting;
};

constexpr BitsRow kBitsTable[] = {
    {1023, 380, &SerialConfiguration::baudRate, 300},     {1023, 189, &SerialConfiguration::baudRate, 600},
    {1023, 94, &SerialConfiguration::baudRate, 1200},     {1023, 62, &SerialConfiguration::baudRate, 1800},
    {1023, 46, &SerialConfiguration::baudRate, 2400},     {1023, 30, &SerialConfiguration::baudRate, 3600},
    {1023, 22, &SerialConfiguration::baudRate, 4800},     {1023, 14, &SerialConfiguration::baudRate, 7200},
    {1023, 10, &SerialConfiguration::baudRate, 9600},     {1023, 4, &SerialConfiguration::baudRate, 19200},
    {1023, 2, &SerialConfiguration::baudRate, 28800},     {1023, 1, &SerialConfiguration::baudRate, 38400},
    {1023, 0, &SerialConfiguration::baudRate, 57600},     {1023, 1022, &SerialConfiguration::baudRate, 115200},
    {1023, 1021, &SerialConfiguration::baudRate, 230400}, {3072, 2048, &SerialConfiguration::dataBits, 6},
    {3072, 1024, &SerialConfiguration::dataBits, 7},      {3072, 3072, &SerialConfiguration::dataBits, 8},
    {12288, 4096, &SerialConfiguration::parity, 1},       {12288, 12288, &SerialConfiguration::parity, 2},
    {49152, 16384, &SerialConfiguration::stopBits, 0},    {49152, 32768, &SerialConfiguration::stopBits, 1},
    {49152, 49152, &SerialConfiguration::stopBits, 2},
};

void ApplyChannelSettings(SerialChannelRecord& record) {
  win32::CommState state;
  if (!win32::GetCommState(record.handle, &state)) {
    SetSerialResult(52, -21, " ResetPort");
    return;
  }
  SerialConfiguration config = DecodeSerialSettings(record.portSetting, record.configurationWord);
  state.baudRate = win32::DWORD(config.baudRate);
  state.byteSize = uint8_t(config.dataBits);
  state.parity = uint8_t(config.parity);
  state.stopBits = uint8_t(config.stopBits);
  state.xonChar = 17;
  state.xoffChar = 19;
  state.parityCheck = config.parity != 0;
  state.outxCtsFlow = state.dtrControlEnable = state.rtsControlEnable = config.hardwareHandshake;
  state.outX = state.inX = config.xonXoff;
  win32::SetLastError(win32::ERROR_SUCCESS);
  win32::SetCommState(record.handle, state);
  if (win32::GetLastError() != 0)
    SetSerialResult(0, -21, "Config port E/S");
  else
    SetSerialResult(0, 0, "");
}

void CloseChannel(SerialChannelRecord& record) {
  if (!record.open) return;
  if (win32::CloseCommDevice(record.handle))
    SetSerialResult(0, 0, "");
  else
    SetSerialResult(0, -21, " FermePortSerie");
  record.open = false;
  record.handle = win32::INVALID_COMM_HANDLE;
}

void OpenChannel(sWORD channel) {
  win32::SetLastError(win32::ERROR_SUCCESS);
  SerialChannelRecord* record = FindChannel(channel);
  if (!record) {
    SetSerialResult(0, -28, "Pas set channel");
    return;
  }
  SerialConfiguration config = DecodeSerialSettings(record->portSetting, record->configurationWord);
  record->driverReference = sWORD(-(2 * config.port) - 4);
  record->handle = win32::OpenCommDevice(BuildSerialDeviceName(config.port), GetQzIniPath());
  if (win32::DWORD error = win32::GetLastError(); error != 0) {
    SetSerialResult(0, sLONG(error), "Ouverture du port");
    return;
  }
  record->open = true;
  win32::SetCommMask(record->handle, 0);
  win32::SetupComm(record->handle, kQueueSize, kQueueSize);
  ApplyChannelSettings(*record);
  // A port that did not take its settings is not left open as if it had.
  if (gResult.code != 0) {
    SerialResult failed = gResult;
    CloseChannel(*record);
    gResult = failed;
  }
}

void ChangeBreak(sWORD channel, bool on) {
  SerialChannelRecord* record = OpenRecord(channel);
  if (!record) return;
  if (on ? win32::SetCommBreak(record->handle) : win32::ClearCommBreak(record->handle))
    SetSerialResult(0, 0, "");
  else
    SetSerialResult(0, -21, on ? "SerSetBrk" : "SerClrBrk");
}

}  // namespace

SerialConfiguration DecodeSerialSettings(sLONG portSetting, sLONG configurationWord) {
  SerialConfiguration config;
  for (const BitsRow& row : kBitsTable)
    if ((configurationWord & row.mask) == row.value) config.*row.field = row.setting;
  sLONG handshake;
  if (portSetting >= 100) {
    config.port = portSetting % 100;
    handshake = portSetting / 100;
  } else {
    sLONG digit = portSetting % 10;
    config.port = digit == 0 ? 2 : digit == 1 ? 1 : 0;
    handshake = portSetting / 10;
  }
  config.xonXoff = handshake == 2;
  config.hardwareHandshake = handshake == 3;
  return config;
}

std::string BuildSerialDeviceName(sLONG port) {
  if (port >= 0 && port <= 9) return "COM" + std::to_string(port);
  if (port >= 10 && port <= 99) return "\\\\.\\COM" + std::to_string(port);
  return {};
}

void OpenChannelWithSettings(sWORD channel, sLONG portSetting, sLONG configurationWord) {
  CloseChannelByNumber(channel);
  if (portSetting == 11) return;
  SetChannelSettings(channel, portSetting, configurationWord);
  OpenChannel(channel);
}

void CloseChannelByNumber(sWORD channel) {
  if (SerialChannelRecord* record = FindChannel(channel)) CloseChannel(*record);
}

void SetChannelSettings(sWORD channel, sLONG portSetting, sLONG configurationWord) {
  SerialChannelRecord& record = FindOrAddChannel(channel);
  record.portSetting = portSetting;
  record.configurationWord = configurationWord;
}

void ReadChannel(sWORD channel, sLONG* count, void* buffer) {
  SerialChannelRecord* record = OpenRecord(channel);
  if (!record) return;
  win32::DWORD read = 0;
  if (!win32::ReadComm(record->handle, buffer, win32::DWORD(*count < 0 ? 0 : *count), &read, kReadWaitMs)) {
    SetSerialResult(52, sLONG(win32::GetLastError()), "SerRead");
    *count = 0;
    return;
  }
  *count = sLONG(read);
  SetSerialResult(0, 0, "");
}

sLONG WriteChannel(sWORD channel, sLONG* count, const void* buffer) {
  SerialChannelRecord* record = OpenRecord(channel);
  if (!record) return -1;
  win32::DWORD written = 0;
  if (!win32::WriteComm(record->handle, buffer, win32::DWORD(*count < 0 ? 0 : *count), &written)) {
    SetSerialResult(42, sLONG(win32::GetLastError()), "SerWrite");
    return 0;
  }
  *count = sLONG(written);
  SetSerialResult(0, 0, "");
  return sLONG(written);
}

void GetChannelInputCount(sWORD channel, sLONG* count) {
  SerialChannelRecord* record = OpenRecord(channel);
  if (!record) return;
  win32::DWORD waiting = 0;
  if (!win32::GetCommInputCount(record->handle, &waiting)) {
    SetSerialResult(0, -21, "SerGetBuf");
    return;
  }
  *count = sLONG(waiting);
  SetSerialResult(0, 0, "");
}

sLONG GetChannelErrors(sWORD channel, sLONG mask) {
  SerialChannelRecord* record = OpenRecord(channel);
  if (!record) return 0;
  win32::DWORD errors = 0;
  if (!win32::ClearCommError(record->handle, &errors)) {
    SetSerialResult(0, -21, "SerError");
    return 0;
  }
  SetSerialResult(0, 0, "");
  return sLONG(errors) & (mask == 0 ? kDefaultErrorMask : mask);
}

void SetChannelBreak(sWORD channel) { ChangeBreak(channel, true); }

void ClearChannelBreak(sWORD channel) { ChangeBreak(channel, false); }

void ResetChannel(sWORD channel) {
  SerialChannelRecord* record = OpenRecord(channel);
  if (!record) return;
  win32::CancelIo(record->handle);
  if (win32::DWORD error = win32::GetLastError(); error != 0) SetSerialResult(42, sLONG(error), "SerReset");
}

bool WaitChannelOutput(sWORD channel) {
  if (FindChannel(channel)) SetSerialResult(0, 0, "");
  return true;
}

void CloseAllChannels() {
  std::list<SerialChannelRecord> channels;
  channels.swap(gChannels);
  for (SerialChannelRecord& record : channels) CloseChannel(record);
}

bool GetSerialResult(sLONG* kind, sLONG* code, std::string* text) {
  *kind = gResult.kind;
  *code = gResult.code;
  *text = gResult.text;
  return gResult.kind != 0 || gResult.code != 0;
}

void SetSerialResult(sLONG kind, sLONG code, const std::string& text) { gResult = SerialResult{kind, code, text}; }
