#pragma once
// Serial ports behind the language's numbered channels. A channel holds a port setting (port
// number and handshake) and a legacy configuration word (speed, data bits, parity, stop bits);
// opening it opens the port's device (platform/win32/SerialPort.h maps port n to a device file).
// Every operation leaves a serial result (kind, code, text) that the commands read with
// GetSerialResult; success is (0, 0, no text). An unknown channel leaves it unchanged.
#include <string>

#include "platform/fundus/Kernel.h"

struct SerialConfiguration {
  nexa::sLONG baudRate = 0;
  nexa::sLONG parity = 0;    // 0 none, 1 odd, 2 even
  nexa::sLONG dataBits = 0;  // 0 when the word gives none
  nexa::sLONG stopBits = 0;  // 0 one, 1 one and a half, 2 two
  nexa::sLONG port = 0;      // 0 when the setting selects none
  bool xonXoff = false;
  bool hardwareHandshake = false;
};

SerialConfiguration DecodeSerialSettings(nexa::sLONG portSetting, nexa::sLONG configurationWord);
// "COM5"; "\\.\COM12" for ports 10 to 99.
std::string BuildSerialDeviceName(nexa::sLONG port);

// Closes the channel; port setting 11 stops there, any other is stored with the word (the record
// made when missing) and the port opened.
void OpenChannelWithSettings(nexa::sWORD channel, nexa::sLONG portSetting, nexa::sLONG configurationWord);
void CloseChannelByNumber(nexa::sWORD channel);
void SetChannelSettings(nexa::sWORD channel, nexa::sLONG portSetting, nexa::sLONG configurationWord);
// Reads at most *count bytes (waiting a moment for the first); *count becomes the bytes read.
void ReadChannel(nexa::sWORD channel, nexa::sLONG* count, void* buffer);
// The bytes written; -1 for an unknown channel.
nexa::sLONG WriteChannel(nexa::sWORD channel, nexa::sLONG* count, const void* buffer);
void GetChannelInputCount(nexa::sWORD channel, nexa::sLONG* count);
// The pending communication errors (cleared by reading) and-ed with the mask; mask 0 means 1046.
nexa::sLONG GetChannelErrors(nexa::sWORD channel, nexa::sLONG mask);
void SetChannelBreak(nexa::sWORD channel);
void ClearChannelBreak(nexa::sWORD channel);
void ResetChannel(nexa::sWORD channel);
bool WaitChannelOutput(nexa::sWORD channel);
void CloseAllChannels();

// True when the kind or the code is not 0.
bool GetSerialResult(nexa::sLONG* kind, nexa::sLONG* code, std::string* text);
void SetSerialResult(nexa::sLONG kind, nexa::sLONG code, const std::string& text);
