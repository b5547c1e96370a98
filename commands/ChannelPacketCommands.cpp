// Raw packets over the process's channel (or, for one call, over another open document), its
// timeout, the serial ports there are, and how texts become bytes on the way.
#include <vector>

#include "app/base/QzIni.h"
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/CommunicationChannel.h"
#include "commands/DocumentParameters.h"
#include "language/values/VDataSource.h"
#include "language/values/ValueConversions.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VFileDesc.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VTextConverters.h"
#include "platform/win32/SerialPort.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/SerialChannel.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

constexpr sLONG kLegacyPacketLimit = 32000;
constexpr sLONG kMsgCharSet = 129;
constexpr sWORD kErrUnknownCharSet = -10512;
constexpr sLONG kMsgMapDocument = 33;

// Switches the channel to a document reference for one command and puts it back after.
class StChannelSwitch {
 public:
  StChannelSwitch(bool switchTo, sLONG reference)
      : fChannel(GetProcessChannel()), fSaved(fChannel), fStop(GetChannelStopFlag()) {
    if (switchTo) {
      fChannel.documentReference = reference;
      fChannel.channelReference = reference;
      fChannel.isDocument = true;
    }
  }
  ~StChannelSwitch() {
    fChannel = fSaved;
    SetChannelStopFlag(fStop);
  }
  StChannelSwitch(const StChannelSwitch&) = delete;
  StChannelSwitch& operator=(const StChannelSwitch&) = delete;

 private:
  QzProcessChannel& fChannel;
  QzProcessChannel fSaved;
  bool fStop;
};

// A document reference given as parameter 1 (a time value): its number, else -1.
sLONG DocumentReferenceParameter(const CommandCall& call) {
  if (call.parameterCount < 2 || GetParameterType(call, 1) != VT_TIME) return -1;
  return GetTimeParameter(call, 1);
}

bool GetTextCell(const CommandCall& call, sLONG n, ValueCell* cell) {
  return CopyParameterValue(call, n, cell) && (IsTextValueType(cell->type) || cell->type == VT_BLOB);
}

std::string EncodeText(const VString& text, bool unicode, const QzProcessChannel& channel) {
  std::vector<char> bytes;
  if (unicode) {
    nexa::VTextConverters::Get()->ConvertFromVString(text, nexa::CharSet(channel.outputCharSet), bytes);
    return std::string(bytes.begin(), bytes.end());
  }
  nexa::VTextConverters::Get()->ConvertFromVString(text, nexa::VTC_MAC_ROMAN, bytes);
  std::string mapped(bytes.begin(), bytes.end());
  for (char& c : mapped) c = char(channel.outputMap[uint8_t(c)]);
  return mapped;
}

// Received bytes as the language's text; false when they cannot be read in the input set.
bool DecodeText(const std::string& bytes, bool unicode, const QzProcessChannel& channel, VString& out) {
  if (!unicode) {
    std::string mapped = bytes;
    for (char& c : mapped) c = char(channel.inputMap[uint8_t(c)]);
    return nexa::VTextConverters::Get()->ConvertToVString(mapped.data(), mapped.size(), nexa::VTC_MAC_ROMAN, out);
  }
  nexa::CharSet set = nexa::CharSet(channel.inputCharSet ? channel.inputCharSet : 7);
  size_t skip = 0;
  nexa::VSize bomSize = 0;
  nexa::CharSet bomSet = nexa::VTC_UNKNOWN;
  if ((set == nexa::VTC_UTF_8 || (set >= 1 && set <= 4)) &&
      nexa::VTextConverters::Get()->ParseBOM(bytes.data(), bytes.size(), bomSize, bomSet)) {
    skip = size_t(bomSize);
    set = bomSet;
  }
  return nexa::VTextConverters::Get()->ConvertToVString(bytes.data() + skip, bytes.size() - skip, set, out);
}

// One byte from the channel; false when it stopped.
bool ReadOneByte(const CommandCall& call, char* byte) {
  if (!GetProcessChannel().isDocument) return ReadFromSerialPort(byte, 1, call);
  sLONG count = 0;
  ReadFromChannel(byte, 1, call, &count, true);
  if (count < 1) {
    SetChannelStopFlag(true);
    return false;
  }
  return true;
}

bool StoreReceived(const CommandCall& call, sLONG n, const std::string& bytes, bool unicode) {
  if (GetParameterType(call, n) == VT_BLOB) return SetBlobParameter(call, n, bytes);
  VString text;
  if (!DecodeText(bytes, unicode, GetProcessChannel(), text)) {
    SetTextParameter(call, n, VString());
    return false;
  }
  return SetTextParameter(call, n, text);
}

}  // namespace

// Send bytes({document;} data)
void Command_103(CommandCall& call, sLONG) {
  sLONG reference = DocumentReferenceParameter(call);
  StChannelSwitch channelSwitch(reference >= 0, reference);
  sLONG dataParameter = reference >= 0 ? 2 : 1;
  ValueCell cell {};
  std::string bytes;
  if (GetTextCell(call, dataParameter, &cell)) {
    if (cell.type == VT_BLOB) {
      if (cell.u.blob.block && *cell.u.blob.block) bytes.assign(*cell.u.blob.block, cell.u.blob.size);
    } else {
      VString text;
      TextCellToString(&cell, text);
      bytes = EncodeText(text, IsUnicodeCall(call), GetProcessChannel());
    }
  }
  ClearValueCell(&cell);
  bool ok = false;
  if (!bytes.empty()) {
    if (GetProcessChannel().channelReference == 0)
      ReportChannelError(call, kChannelMsgSerialFailed, kChannelErrNotOpen);
    else
      ok = WriteToChannel(bytes.data(), sLONG(bytes.size()), call);
  }
  SetOKVariable(call, ok);
}

// Receive bytes({document;} variable; terminator | count)
void Command_104(CommandCall& call, sLONG) {
  sLONG reference = DocumentReferenceParameter(call);
  StChannelSwitch channelSwitch(reference >= 0, reference);
  SetChannelStopFlag(false);
  sLONG target = reference >= 0 ? 2 : 1;
  bool unicode = IsUnicodeCall(call);
  bool isBlob = GetParameterType(call, target) == VT_BLOB;
  std::string received;
  if (IsTextValueType(GetParameterType(call, target + 1))) {
    VString terminatorText;
    GetTextParameter(call, target + 1, terminatorText);
    std::string terminator = EncodeText(terminatorText, unicode, GetProcessChannel());
    if (!unicode) {
      // The legacy form reads a string of at most 255 characters, unmapped.
      std::vector<char> bytes;
      nexa::VTextConverters::Get()->ConvertFromVString(terminatorText, nexa::VTC_MAC_ROMAN, bytes);
      terminator.assign(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 255));
    }
    char byte = 0;
    while (!GetChannelStopFlag() && ReadOneByte(call, &byte)) {
      received += byte;
      if (!terminator.empty() && received.size() >= terminator.size() &&
          received.compare(received.size() - terminator.size(), terminator.size(), terminator) == 0) {
        received.resize(received.size() - terminator.size());
        break;
      }
      // The legacy buffer and a Unicode one that finds no terminator end the same way.
      if (received.size() >= size_t(unicode ? kChannelReceiveLimit : kLegacyPacketLimit)) {
        ReportChannelError(call, kChannelMsgSerialFailed, kChannelErrNoMemory);
        break;
      }
    }
  } else {
    sLONG count = GetLongParameter(call, target + 1);
    if (!unicode && !isBlob) count = std::min(count, kLegacyPacketLimit);
    // A count far beyond the document costs only what it holds.
    ReceiveChannelBytes(call, count, received);
  }
  bool stored = StoreReceived(call, target, received, unicode);
  SetOKVariable(call, stored && !GetChannelStopFlag());
}

// Receive buffer(variable): what the serial port holds now, without waiting.
void Command_172(CommandCall& call, sLONG) {
  SetChannelStopFlag(false);
  std::string received;
  QzProcessChannel& channel = GetProcessChannel();
  if (!channel.isDocument && channel.channelReference != 0) {
    sLONG waiting = 0;
    GetChannelInputCount(channel.serialSlot, &waiting);
    if (waiting > 0) {
      received.resize(size_t(waiting));
      sLONG count = waiting;
      ReadChannel(channel.serialSlot, &count, received.data());
      received.resize(size_t(std::max<sLONG>(count, 0)));
    }
  }
  StoreReceived(call, 1, received, IsUnicodeCall(call));
  SetOKVariable(call, !GetChannelStopFlag());
  SetChannelStopFlag(false);
}

// Use character set(name | map document | *{; direction})
void Command_205(CommandCall& call, sLONG) {
  bool input = call.parameterCount >= 2 && GetLongParameter(call, 2) > 0;
  QzProcessChannel& channel = GetProcessChannel();
  if (IsStarParameter(call, 1)) {
    if (IsUnicodeCall(call))
      (input ? channel.inputCharSet : channel.outputCharSet) = nexa::VTC_UTF_8;
    else
      (input ? channel.inputMap : channel.outputMap) = IdentityByteMap();
    SetOKVariable(call, true);
    return;
  }
  VString name;
  GetTextParameter(call, 1, name);
  if (IsUnicodeCall(call)) {
    nexa::CharSet set = nexa::VTextConverters::Get()->GetCharSetFromName(name);
    if (set == nexa::VTC_UNKNOWN) {
      ReportIndexedLanguageError(call.block, kMsgCharSet, kErrUnknownCharSet);
      return;
    }
    (input ? channel.inputCharSet : channel.outputCharSet) = set;
    SetOKVariable(call, true);
    return;
  }
  nexa::VRefPtr<nexa::VFile> file;
  if (!GetFileParameter(call, 1, true, file)) {
    SetOKVariable(call, false);
    return;
  }
  std::vector<uint8_t> bytes;
  nexa::VFileDesc* desc = nullptr;
  bool ok = file->Open(nexa::FA_READ, &desc, 0) == nexa::VE_OK && desc;
  if (ok) {
    bytes.resize(256);
    ok = desc->GetDataAtPos(bytes.data(), 256, 0) == nexa::VE_OK;
    delete desc;
  }
  if (!ok) {
    RaiseFileError(call, kMsgMapDocument, -1, name);
    SetOKVariable(call, false);
    return;
  }
  std::copy(bytes.begin(), bytes.end(), (input ? channel.inputMap : channel.outputMap).begin());
  SetOKVariable(call, true);
}

// Set timeout(seconds)
void Command_268(CommandCall& call, sLONG) {
  GetProcessChannel().timeout = std::max<sLONG>(GetLongParameter(call, 1), 0) * 60;
}

// Serial port list(numbers; names): the ports that can be opened now.
void Command_909(CommandCall& call, sLONG) {
  std::vector<VString> names;
  nexa::VJSONArray* numbers = new nexa::VJSONArray();
  std::string ini = GetQzIniPath();
  for (int port = 1; port <= 99; ++port) {
    std::string name = "COM" + std::to_string(port);
    win32::CommHandle handle = win32::OpenCommDevice(name, ini);
    if (handle == win32::INVALID_COMM_HANDLE) continue;
    win32::CloseCommDevice(handle);
    numbers->Push(nexa::VJSONValue(double(port)));
    names.emplace_back(name.c_str());
  }
  bool ok = SetArrayParameterFromJSON(call, 1, VT_ARRAY_LONGINT, numbers) && SetTextArrayParameter(call, 2, names);
  numbers->Release();
  SetOKVariable(call, ok);
}
