// Variables sent and received over the process's channel, and written to and read from variable
// documents.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/CommunicationChannel.h"
#include "commands/DocumentParameters.h"
#include "commands/VariableTransfer.h"
#include "language/values/VDataSource.h"
#include "platform/fundus/VFilePath.h"
#include "runtime/QzFileDialog.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VString;

namespace {

// Nothing more is read from a document than this.
constexpr std::uintmax_t kMaxVariableDocumentSize = std::uintmax_t(1) << 31;

bool ReceiveBytes(void* buffer, sLONG length, const CommandCall& call) {
  if (length <= 0) return true;
  if (!GetProcessChannel().isDocument) return ReadFromSerialPort(buffer, length, call);
  sLONG count = 0;
  ReadFromChannel(buffer, length, call, &count);
  if (count < length) {
    SetChannelStopFlag(true);
    return false;
  }
  return true;
}

// The document parameter 1 names; with an empty name the user is asked. False (OK left to the
// caller) when there is none.
bool ChooseVariableDocument(const CommandCall& call, bool forWriting, nexa::VFilePath& out) {
  VString name;
  GetTextParameter(call, 1, name);
  if (GetPendingLanguageErrorCode() != 0) return false;
  if (name.IsEmpty()) {
    std::vector<nexa::VFilePath> chosen;
    if (!ShowFileDialog(nexa::VFilePath(), VString(), VString(), VString(), forWriting ? kFileDialogSave : 0, chosen, 0) ||
        chosen.empty())
      return false;
    out = chosen.front();
  } else if (!ResolvePath(call, name, out)) {
    RaiseFileError(call, forWriting ? kFileMsgWrite : kFileMsgOpen, kFileErrBadName, name);
    return false;
  }
  SetDocumentVariable(call, out.GetPath());
  return true;
}

}  // namespace

// Send variable(var {; var...})
void Command_80(CommandCall& call, sLONG) {
  SetChannelStopFlag(false);
  bool ok = true;
  for (sLONG n = 1; n <= call.parameterCount && ok && GetPendingLanguageErrorCode() == 0; ++n) {
    ValueCell cell {};
    if (!CopyParameterValue(call, n, &cell)) continue;
    uint8_t type = 0;
    bool longLength = false;
    std::string payload;
    if (EncodeChannelRecord(&cell, &type, &longLength, &payload)) {
      // On a serial port the length counts the nibble text.
      sLONG length = sLONG(payload.size()) * (GetProcessChannel().isDocument ? 1 : 2);
      ok = WriteToChannel(&type, 1, call) &&
           (longLength ? WriteChannelLong(length, call) : WriteChannelWord(nexa::sWORD(length), call)) &&
           WriteChannelEncoded(payload.data(), sLONG(payload.size()), call);
    }
    ClearValueCell(&cell);
  }
  SetOKVariable(call, ok);
  SetChannelStopFlag(false);
}

// Receive variable(var {; var...})
void Command_81(CommandCall& call, sLONG) {
  SetChannelStopFlag(false);
  for (sLONG n = 1; n <= call.parameterCount && GetPendingLanguageErrorCode() == 0 && !GetChannelStopFlag(); ++n) {
    DataSourceRef target(GetParameterDataSource(call, n, false));
    if (!target) break;
    uint8_t type = 0;
    if (!ReceiveBytes(&type, 1, call)) break;
    if (!IsChannelRecordType(type)) continue;
    sLONG length = ChannelTypeHasLongLength(type) ? ReadChannelLong(call) : sLONG(ReadChannelWord(call));
    if (GetChannelStopFlag()) break;
    if (length < 0) {
      SetChannelStopFlag(true);
      break;
    }
    std::string received;
    if (!ReceiveChannelBytes(call, length, received)) break;
    if (!GetProcessChannel().isDocument) {
      Handle bytes = NibbleDecode(received.data(), sLONG(received.size()));
      if (!bytes) break;
      received.assign(*bytes, size_t(GetHandleSizeOrZero(bytes)));
      DisposeHandleChecked(bytes);
    }
    TransferValue value;
    if (!DecodeChannelPayload(type, received, &value)) continue;
    if (!RaiseCommandError(call.block, StoreTransferValue(target.fSource, value), VT_UNDEFINED, true)) {
      SetChannelStopFlag(true);
      break;
    }
  }
  SetOKVariable(call, !GetChannelStopFlag());
  SetChannelStopFlag(false);
}

// Send variables(document; var {; var...}): written beside and renamed into place, so a
// failure leaves the earlier document whole.
void Command_75(CommandCall& call, sLONG) {
  nexa::VFilePath path;
  if (!ChooseVariableDocument(call, true, path)) return;
  std::string bytes;
  for (sLONG n = 2; n <= call.parameterCount; ++n) {
    ValueCell cell {};
    if (!CopyParameterValue(call, n, &cell)) {
      RaiseCommandError(call.block, kErrNoTarget, VT_UNDEFINED);
      SetOKVariable(call, false);
      return;
    }
    EncodeDocumentValue(&cell, &bytes);
    ClearValueCell(&cell);
  }
  EncodeDocumentEnd(&bytes);
  std::filesystem::path target(path.GetPath().ToUTF8());
  std::filesystem::path temporary = target;
  temporary += ".saving";
  bool ok;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    ok = bool(out.flush());
  }
  std::error_code error;
  if (ok) std::filesystem::rename(temporary, target, error);
  if (!ok || error) {
    std::filesystem::remove(temporary, error);
    RaiseFileError(call, kFileMsgWrite, kFileErrGeneric, path.GetPath());
  }
  SetOKVariable(call, ok && !error);
}

// Receive variables(document; var {; var...})
void Command_74(CommandCall& call, sLONG) {
  nexa::VFilePath path;
  if (!ChooseVariableDocument(call, false, path)) {
    SetOKVariable(call, false);
    return;
  }
  std::filesystem::path source(path.GetPath().ToUTF8());
  std::error_code error;
  std::uintmax_t size = std::filesystem::file_size(source, error);
  if (error || size > kMaxVariableDocumentSize) {
    RaiseFileError(call, kFileMsgOpen, kFileErrNotFound, path.GetPath());
    SetOKVariable(call, false);
    return;
  }
  std::ifstream in(source, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  std::string bytes = content.str();
  size_t offset = 0;
  bool ok = true;
  for (sLONG n = 2; n <= call.parameterCount; ++n) {
    TransferValue value;
    if (!DecodeDocumentValue(bytes, &offset, &value)) {
      RaiseFileError(call, kFileMsgRead, -1, path.GetPath());
      ok = false;
      break;
    }
    if (value.type == VT_UNDEFINED) break;
    DataSourceRef target(IsReferenceParameter(call, n) ? GetParameterDataSource(call, n, false) : nullptr);
    if (target && !RaiseCommandError(call.block, StoreTransferValue(target.fSource, value), VT_UNDEFINED, true)) {
      ok = false;
      break;
    }
  }
  SetOKVariable(call, ok);
}
