// Records sent and received over the communication channel of a process.
#include <cstring>
#include <algorithm>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/CommunicationChannel.h"
#include "commands/DatabaseParameters.h"
#include "database/RecordBlock.h"
#include "database/VDBTableContext.h"
#include "platform/fundus/VFileDesc.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

// A block of this size or less holds no record.
constexpr sLONG kSmallestRecordBlock = 2;

VDBTableContext* TableContextOfCall(CommandCall& call) {
  sLONG table = 0;
  ReadTableParameter(call, 1, &table, true);
  if (table == 0 || GetPendingLanguageErrorCode() != 0) return nullptr;
  return TableContextForNumber(call, table);
}

bool IsSerialChannel() {
  const QzProcessChannel& channel = GetProcessChannel();
  return channel.channelReference != channel.documentReference;
}

// Reads a block of `length` bytes (nibble text on a serial port) and makes it the table's
// current record; false when it could not be.
bool ReceiveRecordBlock(CommandCall& call, VDBTableContext* context, sLONG length) {
  // The length comes from outside: only what arrives is kept.
  std::string bytes;
  Handle block = nullptr;
  if (ReceiveChannelBytes(call, length, bytes)) {
    block = GetProcessChannel().isDocument ? NewHandleChecked(sLONG(bytes.size()))
                                           : NibbleDecode(bytes.data(), sLONG(bytes.size()));
    if (!block) ReportIndexedLanguageError(call.block, kChannelMsgReadFailed, GetLastMemoryError());
    else if (GetProcessChannel().isDocument && !bytes.empty()) std::memcpy(*block, bytes.data(), bytes.size());
  }
  bool received = false;
  sLONG size = sLONG(GetHandleSizeOrZero(block));
  if (block && !GetChannelStopFlag() && size > kSmallestRecordBlock) {
    uint8_t fieldType = kRecordBlock_NoFieldType;
    sLONG status = RecordFromHandle(context, block, size, true, &fieldType);
    received = CheckWriteResult(call, fieldType, sWORD(status));
  }
  DisposeHandleIfAny(block);
  return received;
}

}  // namespace

void SendRecordCommand(CommandCall& call, sLONG) {
  VDBTableContext* context = TableContextOfCall(call);
  if (!context) return;
  bool sent = false;
  Handle block = nullptr;
  if (!context->HasCurrentRecord()) {
    RaiseCallError(kCmdErrNoRecord, call);
  } else if (sLONG status = RecordToHandle(context, &block); status != 0) {
    RaiseCommandError(call.block, sWORD(status), kRecordBlock_NoFieldType);
  } else {
    if (IsSerialChannel()) {
      Handle text = NibbleEncode(*block, sLONG(GetHandleSizeOrZero(block)));
      DisposeHandleAndClear(block);
      block = text;
    }
    sLONG size = sLONG(GetHandleSizeOrZero(block));
    sent = size > 0 && WriteChannelLong(size, call) && WriteToChannel(*block, size, call);
  }
  DisposeHandleIfAny(block);
  SetOKVariable(call, sent);
  SetChannelStopFlag(false);
}

void ReceiveRecordCommand(CommandCall& call, sLONG) {
  VDBTableContext* context = TableContextOfCall(call);
  if (!context) return;
  bool received = false;
  sLONG length = ReadChannelLong(call);
  if (!GetChannelStopFlag()) {
    context->UnloadRecord(true);
    received = ReceiveRecordBlock(call, context, length);
  }
  if (!received) context->CreateRecord(0);
  SetOKVariable(call, received);
  SetChannelStopFlag(false);
}
