// Opening and closing the communication channel of a process.
#include <filesystem>
#include <string>
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/CommunicationChannel.h"
#include "commands/DatabaseParameters.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/VQzFileManager.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VFileDesc.h"
#include "runtime/QzErrorCodeTexts.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/QzFileDialog.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/SerialChannel.h"
#include "runtime/StandardFolder.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

enum : sLONG {
  kOpenDocument = 10,
  kCloseChannel = 11,
  kCreateDocument = 12,
  kOpenAnyDocument = 13,
};
constexpr sWORD kErrUnknownOperation = 29;
constexpr sWORD kMacBadName = -37;
constexpr sLONG kSaveDialogOption = 0x20;
constexpr sLONG kStructureFolderKind = 3;

bool IsSerialOperation(sLONG operation) {
  switch (operation) {
    case 0: case 1: case 20: case 21: case 30: case 31: case 40: case 41: return true;
    default: return operation >= 101 && operation <= 499;
  }
}

bool OpenSerialChannel(CommandCall& call, sLONG operation) {
  if (call.parameterCount != 2) return false;
  // Settings are a 16-bit word of bits (the stop bits use the top ones).
  sLONG settings = sLONG(nexa::uWORD(GetLongParameter(call, 2)));
  if (GetPendingLanguageErrorCode() != 0) return false;
  QzProcessChannel& channel = GetProcessChannel();
  channel.serialSlot = GetProcessSerialSlot();
  SetSerialResult(0, 0, "");
  OpenChannelWithSettings(channel.serialSlot, operation, settings);
  sLONG index = 0, code = 0;
  std::string routine;
  if (GetSerialResult(&index, &code, &routine)) {
    ReportIndexedLanguageError(call.block, index, sWORD(code));
    return false;
  }
  channel.channelReference = 1;
  return true;
}

nexa::VFilePath DatabaseFolder(const CommandCall& call) {
  std::filesystem::path folder = GetStandardFolder(kStructureFolderKind, false, GetCallDatabase(call));
  if (folder.empty()) return nexa::VFilePath();
  return nexa::VFilePath(VString(folder.string().c_str())).ToFolder();
}

// The document the operation names, asked for when the name is empty; false when none.
bool ChooseDocument(const CommandCall& call, sLONG operation, nexa::VFilePath& out) {
  VString name;
  if (call.parameterCount >= 2) GetTextParameter(call, 2, name);
  if (GetPendingLanguageErrorCode() != 0) return false;
  if (name.IsEmpty()) {
    std::vector<nexa::VFilePath> chosen;
    VString types(operation == kCreateDocument ? "txt" : "");
    uint8_t options = operation == kCreateDocument ? kSaveDialogOption : 0;
    if (!ShowFileDialog(nexa::VFilePath(), VString(), types, VString(), options, chosen, 0) || chosen.empty())
      return false;
    out = chosen.front();
    return true;
  }
  if (!VQzFileManager::ResolveDocumentPath(name, DatabaseFolder(call), out) || !out.IsFile()) {
    ReportFileError(call.block, kChannelMsgOpenFailed, kMacBadName, name);
    out = nexa::VFilePath();
    return false;
  }
  VString extension;
  out.GetExtension(extension);
  if (extension.IsEmpty() && operation != kOpenDocument) out.SetExtension(VString("txt"));
  return true;
}

bool OpenDocumentChannel(CommandCall& call, sLONG operation) {
  nexa::VFilePath path;
  bool chosen = ChooseDocument(call, operation, path);
  SetDocumentVariable(call, path.GetPath());
  VQzFileManager* manager = GetCallFileManager(call);
  if (!chosen || !manager) return false;
  auto file = nexa::VRefPtr<nexa::VFile>::Adopt(new nexa::VFile(path));
  int options = nexa::FO_CREATE_IF_NOT_FOUND | (operation == kCreateDocument ? nexa::FO_OVERWRITE : 0);
  nexa::VFileDesc* document = nullptr;
  if (nexa::VError err = file->Open(nexa::FA_READ_WRITE, &document, options); err != nexa::VE_OK) {
    sWORD code = ToolboxErrorToMacError(err);
    ReportFileErrorForFile(call.block, kChannelMsgOpenFailed, code != 0 ? code : sWORD(-36), file.Get());
    return false;
  }
  QzProcessChannel& channel = GetProcessChannel();
  channel.documentReference = manager->RegisterFileDesc(document, CurrentProcessNumber());
  channel.channelReference = channel.documentReference;
  channel.isDocument = true;
  return true;
}

}  // namespace

void SetChannelCommand(CommandCall& call, sLONG) {
  sLONG operation = GetLongParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  CloseProcessChannel(call);
  bool ok = false;
  if (IsSerialOperation(operation)) {
    ok = OpenSerialChannel(call, operation);
  } else if (operation == kOpenDocument || operation == kCreateDocument || operation == kOpenAnyDocument) {
    ok = OpenDocumentChannel(call, operation);
  } else if (operation == kCloseChannel) {
    ok = true;
  } else {
    RaiseCallError(kErrUnknownOperation, call);
  }
  SetOKVariable(call, ok);
  SetChannelStopFlag(false);
}
