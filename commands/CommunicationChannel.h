#pragma once
// The communication channel of a language process: a serial port or a document. Commands open
// it, send and receive bytes over it, and read the program-wide stop flag that the reads and
// writes raise on any error or at the end of a document (each command resets it when it ends).
// Errors are reported on the call's block with a message index and a code; the code becomes the
// pending language error code, which ends every wait.
#include <array>
#include <cstdint>
#include <string>

#include "language/interpreter/CommandCall.h"
#include "platform/fundus/Kernel.h"
#include "runtime/LegacyHandles.h"

class VQzFileManager;
namespace nexa {
class VFileDesc;
}

std::array<uint8_t, 256> IdentityByteMap();

// The channel of one process.
struct QzProcessChannel {
  bool isDocument = false;
  nexa::sWORD serialSlot = 0;        // the serial service's slot of this process's port
  nexa::sLONG channelReference = 0;  // 0 none, 1 an open serial port, else the document reference
  nexa::sLONG documentReference = 0; // the document opened as channel
  nexa::sLONG timeout = 0;           // in ticks; 0 never times out
  // How texts become bytes: character sets in a Unicode database, byte maps in a legacy one.
  nexa::sLONG inputCharSet = 7;
  nexa::sLONG outputCharSet = 7;
  std::array<uint8_t, 256> inputMap = IdentityByteMap();
  std::array<uint8_t, 256> outputMap = IdentityByteMap();
};

// The channel of the running process (of the main task outside any process).
QzProcessChannel& GetProcessChannel();
// The application's documents, as the call's language context reaches them; null without one.
VQzFileManager* GetCallFileManager(const CommandCall& call);
// The open document of a document channel; null otherwise.
nexa::VFileDesc* GetChannelDocument(const CommandCall& call);

bool GetChannelStopFlag();
void SetChannelStopFlag(bool stop);

// Reports the error with its message index on the call's block and raises the stop flag.
void ReportChannelError(const CommandCall& call, nexa::sLONG index, nexa::sWORD code);

// Channel errors: message indexes and codes.
enum : nexa::sLONG {
  kChannelMsgOpenFailed = 27,
  kChannelMsgReadFailed = 41,
  kChannelMsgWriteFailed = 42,
  kChannelMsgSerialFailed = 52,
};
enum : nexa::sWORD {
  kChannelErrTimeout = -9990,
  kChannelErrNoDocument = -51,
  kChannelErrNotOpen = -28,
};

// Writes the bytes to the channel's document at its position, or to the serial port (a wait
// longer than the timeout is an error); false, reported and stopped, when they could not go.
bool WriteToChannel(const void* data, nexa::sLONG length, const CommandCall& call);
// Reads at most `length` bytes from the channel's document: 0 with *outCount bytes read; 1 with
// nothing read at the end of the document (stop flag raised); otherwise the error's code. A read
// error is reported unless silentEnd.
nexa::sWORD ReadFromChannel(void* buffer, nexa::sLONG length, const CommandCall& call, nexa::sLONG* outCount,
                            bool silentEnd = false);
// Waits for exactly `length` bytes of the serial port, yielding to the other processes; false
// (reported, stopped) on a serial error, the timeout or a pending error.
bool ReadFromSerialPort(void* buffer, nexa::sLONG length, const CommandCall& call);

// The most one receive keeps, in the channel's form (nibble text counts twice).
constexpr nexa::sLONG kChannelReceiveLimit = nexa::sLONG(1) << 30;
enum : nexa::sWORD { kChannelErrNoMemory = -108 };
// Receives `length` bytes in pieces from the document or the serial port: what is kept grows
// with what arrives, never with what a sender announced. Past the limit the receive stops
// (reported); a document that ends first gives what it held, with the stop flag raised. False
// when the length did not all come.
bool ReceiveChannelBytes(const CommandCall& call, nexa::sLONG length, std::string& out);

// Bytes as they are on a document, as nibble text on a serial port (twice as many).
bool WriteChannelEncoded(const void* bytes, nexa::sLONG size, const CommandCall& call);
// A 32-bit big-endian value: four bytes on a document, eight of nibble text on a serial port.
bool WriteChannelLong(nexa::sLONG value, const CommandCall& call);
// The value read back in the channel's form; 0 with the stop flag raised when it could not be.
nexa::sLONG ReadChannelLong(const CommandCall& call);
// The same for a 16-bit value (four bytes of nibble text on a serial port).
bool WriteChannelWord(nexa::sWORD value, const CommandCall& call);
nexa::sWORD ReadChannelWord(const CommandCall& call);

// Nibble text: each byte b as 0x40 | (b >> 4) then 0x40 | (b & 0x0F). A new handle of twice or
// half the length (an odd last byte of nibble text is dropped); null when memory runs out.
Handle NibbleEncode(const void* data, nexa::sLONG length);
Handle NibbleDecode(const void* data, nexa::sLONG length);

// The serial service's slot for the running process's port.
nexa::sWORD GetProcessSerialSlot();
// Closes the process's channel: its document in the file manager or its serial port.
void CloseProcessChannel(const CommandCall& call);
