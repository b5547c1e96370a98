// Alerts, confirmations and document selection. Headless they print on standard output and take their answer from
// the dialog responder (the default button without one).
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VQzFileManager.h"
#include "language/interpreter/calcblock.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VFolder.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzFileDialog.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VString;

void RunAlertCommand(CommandCall& call, sLONG) {
  VString message;
  GetTextParameter(call, 1, message);
  ShowAlert(message, 0);
}

void RunConfirmCommand(CommandCall& call, sLONG) {
  VString message, okTitle, cancelTitle;
  GetTextParameter(call, 1, message);
  if (call.parameterCount >= 2) GetTextParameter(call, 2, okTitle);
  if (call.parameterCount >= 3) GetTextParameter(call, 3, cancelTitle);
  SetOKVariable(call, AskConfirmationWithTitles(message, okTitle, cancelTitle, 0));
}

// Request: asks for a text, with a default one and optional button titles; the text entered
// when accepted, else an empty text.
void Command_163(CommandCall& call, sLONG) {
  VString message, text, okTitle, cancelTitle;
  GetTextParameter(call, 1, message);
  if (call.parameterCount >= 2) GetTextParameter(call, 2, text);
  if (call.parameterCount >= 3) GetTextParameter(call, 3, okTitle);
  if (call.parameterCount >= 4) GetTextParameter(call, 4, cancelTitle);
  if (GetPendingLanguageErrorCode() != 0) return;
  const bool accepted = AskForText(message, text, okTitle, cancelTitle, 0);
  SetTextResult(call, accepted ? text : VString());
  SetOKVariable(call, accepted);
}

namespace {

constexpr sLONG kDocumentKeyParameter = 1;

// A neutral name proposed in a folder.
VString DefaultDocumentName() { return VString("Document"); }

VQzFileManager* FileManagerOf(const CommandCall& call) {
  VDBLanguageContext* context = call.block ? call.block->GetLanguageContext() : nullptr;
  return context ? context->GetFileManager() : nullptr;
}

}  // namespace

void SelectDocumentCommand(CommandCall& call, sLONG) {
  nexa::VFilePath startFolder;
  VString defaultName, fileTypes, prompt;
  sLONG key = 0;
  bool keyed = false;
  if (call.parameterCount >= kDocumentKeyParameter) {
    uint8_t type = GetParameterType(call, kDocumentKeyParameter);
    if (IsNumericValueType(type)) {
      keyed = true;
      key = GetLongParameter(call, kDocumentKeyParameter);
      if (VQzFileManager* manager = FileManagerOf(call)) manager->HasRememberedPath(key, startFolder);
      defaultName = DefaultDocumentName();
    } else if (IsTextValueType(type)) {
      VString text;
      GetTextParameter(call, kDocumentKeyParameter, text);
      // Relative texts stay inside the base folder; without one only full paths are taken.
      nexa::VFilePath path;
      if (VQzFileManager::ResolveDocumentPath(text, nexa::VFilePath(), path)) {
        auto* folder = new nexa::VFolder(path);
        auto* file = new nexa::VFile(path);
        if (folder->Exists()) {
          startFolder = folder->GetPath();
          defaultName = DefaultDocumentName();
        } else if (file->Exists()) {
          path.GetName(defaultName);
          startFolder = path.GetParent();
        }
        folder->Release();
        file->Release();
      }
    }
  }
  if (call.parameterCount >= 2) GetTextParameter(call, 2, fileTypes);
  if (call.parameterCount >= 3) GetTextParameter(call, 3, prompt);
  uint8_t options = call.parameterCount >= 4 ? uint8_t(GetLongParameter(call, 4) & 0xFF) : 0;
  if (GetPendingLanguageErrorCode() != 0) return;

  std::vector<nexa::VFilePath> chosen;
  bool confirmed = ShowFileDialog(startFolder, defaultName, fileTypes, prompt, options, chosen, 0);
  if (!confirmed) chosen.clear();
  if (call.parameterCount >= 5) {
    std::vector<VString> paths;
    for (const nexa::VFilePath& path : chosen) paths.push_back(path.GetPath());
    if (!SetTextArrayParameter(call, 5, paths)) {
      confirmed = false;
      chosen.clear();
    }
  }
  VString document, name;
  if (confirmed && !chosen.empty()) {
    document = chosen.front().GetPath();
    chosen.front().GetName(name);
    if (keyed && key != 0) {
      if (VQzFileManager* manager = FileManagerOf(call)) manager->SetRememberedPath(key, chosen.front().GetParent());
    }
  }
  SetDocumentVariable(call, document);
  SetTextResult(call, name);
  SetOKVariable(call, confirmed);
}
