#include "commands/CommunicationChannel.h"

#include <algorithm>
#include <map>
#include <string>

#include "app/base/taskuser.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VQzFileManager.h"
#include "language/interpreter/calcblock.h"
#include "platform/fundus/VFileDesc.h"
#include "platform/fundus/VSystem.h"
#include "runtime/QzErrorCodeTexts.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/SerialChannel.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uBYTE;
using nexa::uLONG;
using nexa::VError;
using nexa::VE_OK;

namespace {

// Serial slots of the process channels, apart from the numbered channels of other commands.
constexpr sLONG kProcessSerialSlotBase = 0x4000;
constexpr sLONG kWaitStepTicks = 10;
constexpr sWORD kMacIOError = -36;
constexpr sWORD kMacFileNotOpen = -38;
// The toolbox's error for a document reference that names no open document.
constexpr VError kErrNoSuchDocument = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 600);

// Channels by process serial (0 for the main task); serials are never reused, so a new process
// never finds the channel of an ended one.
std::map<sLONG, QzProcessChannel>& Channels() {
  static std::map<sLONG, QzProcessChannel> channels;
  return channels;
}

bool gStopFlag = false;

}  // namespace

void ReportChannelError(const CommandCall& call, sLONG index, sWORD code);

namespace {

// A toolbox error as a Mac code, never 0 for a failure.
sWORD MacCodeOf(VError err, sWORD fallback) {
  sWORD code = ToolboxErrorToMacError(err);
  return code != 0 ? code : fallback;
}

// The serial service's last failure, reported; false when there was none.
bool ReportSerialFailure(const CommandCall& call) {
  sLONG index = 0, code = 0;
  std::string routine;
  if (!GetSerialResult(&index, &code, &routine)) return false;
  ReportChannelError(call, index, sWORD(code));
  return true;
}

// The byte of a nibble pair.
uBYTE DecodeNibbles(const uBYTE* pair) { return uBYTE((pair[0] << 4) | uBYTE(pair[1] - 0x40)); }

// Without any channel the serial side would wait for bytes that never come.
bool CheckChannelOpen(const CommandCall& call) {
  if (GetProcessChannel().channelReference != 0) return true;
  ReportChannelError(call, kChannelMsgSerialFailed, kChannelErrNotOpen);
  return false;
}

bool HasTimedOut(uLONG since) {
  sLONG timeout = GetProcessChannel().timeout;
  return timeout > 0 && uLONG(nexa::VSystem::GetCurrentTicks() - since) > uLONG(timeout);
}

bool WriteToSerialPort(const void* data, sLONG length, const CommandCall& call) {
  if (!CheckChannelOpen(call)) return false;
  uLONG start = nexa::VSystem::GetCurrentTicks();
  sLONG count = length;
  SetSerialResult(0, 0, "");
  sLONG written = WriteChannel(GetProcessChannel().serialSlot, &count, data);
  if (ReportSerialFailure(call)) return false;
  if (written != length) {
    ReportChannelError(call, kChannelMsgWriteFailed, kMacIOError);
    return false;
  }
  YieldToSchedulerIfDue();
  if (HasTimedOut(start)) {
    ReportChannelError(call, kChannelMsgSerialFailed, kChannelErrTimeout);
    return false;
  }
  return true;
}

}  // namespace

std::array<uint8_t, 256> IdentityByteMap() {
  std::array<uint8_t, 256> map {};
  for (int i = 0; i < 256; ++i) map[size_t(i)] = uint8_t(i);
  return map;
}

void ReportChannelError(const CommandCall& call, sLONG index, sWORD code) {
  ReportIndexedLanguageError(call.block, index, code);
  gStopFlag = true;
}

QzProcessChannel& GetProcessChannel() {
  taskuser* process = GetCurrentTaskUser();
  return Channels()[process ? process->GetSerial() : 0];
}

VQzFileManager* GetCallFileManager(const CommandCall& call) {
  VDBLanguageContext* context = call.block ? call.block->GetLanguageContext() : nullptr;
  return context ? context->GetFileManager() : nullptr;
}

nexa::VFileDesc* GetChannelDocument(const CommandCall& call) {
  VQzFileManager* manager = GetCallFileManager(call);
  const QzProcessChannel& channel = GetProcessChannel();
  return manager && channel.isDocument ? manager->GetFileDesc(channel.channelReference) : nullptr;
}

bool GetChannelStopFlag() { return gStopFlag; }
void SetChannelStopFlag(bool stop) { gStopFlag = stop; }

bool WriteToChannel(const void* data, sLONG length, const CommandCall& call) {
  QzProcessChannel& channel = GetProcessChannel();
  if (!channel.isDocument) return WriteToSerialPort(data, length, call);
  nexa::VFileDesc* document = GetChannelDocument(call);
  VError err = document ? document->PutData(data, nexa::VSize(length)) : kErrNoSuchDocument;
  if (err != VE_OK) {
    ReportChannelError(call, kChannelMsgWriteFailed, MacCodeOf(err, document ? kMacIOError : kMacFileNotOpen));
    return false;
  }
  return true;
}

sWORD ReadFromChannel(void* buffer, sLONG length, const CommandCall& call, sLONG* outCount, bool silentEnd) {
  *outCount = 0;
  nexa::VFileDesc* document = GetChannelDocument(call);
  if (!document) {
    ReportChannelError(call, kChannelMsgReadFailed, kChannelErrNoDocument);
    return kChannelErrNoDocument;
  }
  nexa::sLONG8 position = document->GetPos();
  nexa::sLONG8 size = document->GetSize();
  if (position >= size) {
    gStopFlag = true;
    return 1;
  }
  length = sLONG(std::min<nexa::sLONG8>(std::max<sLONG>(length, 0), size - position));
  nexa::VSize read = 0;
  VError err = document->GetData(buffer, nexa::VSize(length), &read);
  if (err != VE_OK && err != nexa::VE_STREAM_EOF) {
    sWORD code = MacCodeOf(err, kMacIOError);
    if (silentEnd)
      gStopFlag = true;
    else
      ReportChannelError(call, kChannelMsgReadFailed, code);
    return code;
  }
  *outCount = sLONG(read);
  return read == 0 ? 1 : 0;
}

bool ReadFromSerialPort(void* buffer, sLONG length, const CommandCall& call) {
  if (!CheckChannelOpen(call)) return false;
  auto* bytes = static_cast<uBYTE*>(buffer);
  sWORD slot = GetProcessChannel().serialSlot;
  sLONG done = 0;
  uLONG lastByte = nexa::VSystem::GetCurrentTicks();
  while (done < length && GetPendingLanguageErrorCode() == 0) {
    if (HasTimedOut(lastByte)) {
      ReportChannelError(call, kChannelMsgSerialFailed, kChannelErrTimeout);
      break;
    }
    sLONG waiting = 0;
    SetSerialResult(0, 0, "");
    GetChannelInputCount(slot, &waiting);
    if (ReportSerialFailure(call)) break;
    if (waiting > 0) {
      sLONG count = std::min(waiting, length - done);
      ReadChannel(slot, &count, bytes + done);
      if (ReportSerialFailure(call)) break;
      done += count;
      lastByte = nexa::VSystem::GetCurrentTicks();
    } else {
      DelayProcess(CurrentProcessNumber(), kWaitStepTicks);
      YieldToScheduler();
    }
  }
  if (done < length) gStopFlag = true;
  return done == length;
}

bool ReceiveChannelBytes(const CommandCall& call, sLONG length, std::string& out) {
  out.clear();
  if (length <= 0) return true;
  const bool document = GetProcessChannel().isDocument;
  char piece[65536];
  for (sLONG left = length; left > 0 && !gStopFlag;) {
    if (sLONG(out.size()) >= kChannelReceiveLimit) {
      ReportChannelError(call, kChannelMsgSerialFailed, kChannelErrNoMemory);
      break;
    }
    const sLONG wanted = std::min<sLONG>(left, sLONG(sizeof piece));
    sLONG got = wanted;
    if (document ? ReadFromChannel(piece, wanted, call, &got) != 0 : !ReadFromSerialPort(piece, wanted, call)) break;
    out.append(piece, size_t(got));
    left -= got;
  }
  if (sLONG(out.size()) < length) gStopFlag = true;
  return sLONG(out.size()) == length;
}

bool WriteChannelEncoded(const void* bytes, sLONG size, const CommandCall& call) {
  if (size <= 0) return true;
  if (GetProcessChannel().isDocument) return WriteToChannel(bytes, size, call);
  Handle text = NibbleEncode(bytes, size);
  if (!text) {
    ReportChannelError(call, kChannelMsgSerialFailed, GetLastMemoryError());
    return false;
  }
  bool written = WriteToChannel(*text, 2 * size, call);
  DisposeHandleChecked(text);
  return written;
}

namespace {

bool ReadChannelNumber(uBYTE* bytes, sLONG size, const CommandCall& call) {
  if (GetProcessChannel().isDocument) {
    sLONG count = 0;
    ReadFromChannel(bytes, size, call, &count);
    if (count < size) {
      gStopFlag = true;
      return false;
    }
    return true;
  }
  uBYTE text[8] = {};
  if (!ReadFromSerialPort(text, 2 * size, call)) return false;
  for (sLONG i = 0; i < size; ++i) bytes[i] = DecodeNibbles(text + 2 * i);
  return true;
}

}  // namespace

bool WriteChannelLong(sLONG value, const CommandCall& call) {
  uBYTE bytes[4] = {uBYTE(uLONG(value) >> 24), uBYTE(uLONG(value) >> 16), uBYTE(uLONG(value) >> 8), uBYTE(value)};
  return WriteChannelEncoded(bytes, 4, call);
}

sLONG ReadChannelLong(const CommandCall& call) {
  uBYTE bytes[4] = {};
  if (!ReadChannelNumber(bytes, 4, call)) return 0;
  return sLONG((uLONG(bytes[0]) << 24) | (uLONG(bytes[1]) << 16) | (uLONG(bytes[2]) << 8) | uLONG(bytes[3]));
}

bool WriteChannelWord(nexa::sWORD value, const CommandCall& call) {
  uBYTE bytes[2] = {uBYTE(uint16_t(value) >> 8), uBYTE(value)};
  return WriteChannelEncoded(bytes, 2, call);
}

nexa::sWORD ReadChannelWord(const CommandCall& call) {
  uBYTE bytes[2] = {};
  if (!ReadChannelNumber(bytes, 2, call)) return 0;
  return nexa::sWORD((uint16_t(bytes[0]) << 8) | bytes[1]);
}

Handle NibbleEncode(const void* data, sLONG length) {
  if (length < 0) length = 0;
  Handle text = NewHandleChecked(nexa::sLONG8(length) * 2);
  if (!text) return nullptr;
  const auto* in = static_cast<const uBYTE*>(data);
  for (sLONG i = 0; i < length; ++i) {
    (*text)[2 * i] = char(0x40 | (in[i] >> 4));
    (*text)[2 * i + 1] = char(0x40 | (in[i] & 0x0F));
  }
  return text;
}

Handle NibbleDecode(const void* data, sLONG length) {
  sLONG count = length > 0 ? length / 2 : 0;
  Handle bytes = NewHandleChecked(count);
  if (!bytes) return nullptr;
  const auto* in = static_cast<const uBYTE*>(data);
  for (sLONG i = 0; i < count; ++i) (*bytes)[i] = char(DecodeNibbles(in + 2 * i));
  return bytes;
}

void CloseProcessChannel(const CommandCall& call) {
  QzProcessChannel& channel = GetProcessChannel();
  if (channel.isDocument) {
    if (VQzFileManager* manager = GetCallFileManager(call)) manager->CloseDocument(channel.documentReference);
    channel.isDocument = false;
  } else {
    CloseChannelByNumber(channel.serialSlot);
  }
  channel.channelReference = 0;
  channel.documentReference = 0;
}

sWORD GetProcessSerialSlot() { return sWORD(kProcessSerialSlotBase + (CurrentProcessNumber() & 0x3FFF)); }
