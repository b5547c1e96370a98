// The clipboard: data of any kind, text, pictures and file paths put on and taken from the scrap.
// During a drop the commands work on the dragged data instead.
#include <algorithm>
#include <string>
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DocumentParameters.h"
#include "commands/VDataSource_blob_link.h"
#include "language/values/VDataSource.h"
#include "platform/fenestra/VScrap.h"
#include "platform/pictor/VPicture.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::ScrapKind;
using nexa::sLONG;
using nexa::VScrap;
using nexa::VString;

namespace {

constexpr sLONG kNoSuchData = -102;

// The scrap of the drag in progress, else the clipboard.
VScrap* GetClipboard() {
  if (VScrap* dragged = nexa::VDragAndDrop::GetScrap()) return dragged;
  return VScrap::GetPublicScrap();
}

bool IsPictureKindText(const VString& kind) { return kind.EqualToStringRaw(VString("QPCT")); }

// A four-character code or a kind identifier; "TEXT" is the text. 0 when there is none.
ScrapKind KindParameter(const CommandCall& call, sLONG n, VString* text = nullptr) {
  VString kind;
  if (!GetTextParameter(call, n, kind)) return 0;
  if (text) *text = kind;
  if (kind.EqualToStringRaw(VString("TEXT"))) return nexa::kScrapCodeText;
  if (IsPictureKindText(kind)) return nexa::kScrapCodePicture;
  return nexa::VScrapKindManager::Get()->GetCode(kind);
}

bool ReadPictureParameter(const CommandCall& call, sLONG n, nexa::VPicture& out) {
  DataSourceRef source(GetParameterDataSource(call, n, true));
  return source && source->GetPicture(out) == 0;
}

}  // namespace

void Command_400(CommandCall& call, sLONG) {
  VString text;
  ScrapKind kind = KindParameter(call, 1, &text);
  VScrap* scrap = GetClipboard();
  sLONG result = kNoSuchData;
  if (scrap && kind != 0) {
    if (IsPictureKindText(text))
      result = scrap->HasPicture() ? 1 : kNoSuchData;
    else if (nexa::sLONG8 size = scrap->GetDataSize(kind); size >= 0)
      result = sLONG(std::min<nexa::sLONG8>(size, 0x7FFFFFFF));
  }
  SetLongResult(call, result);
}

void Command_401(CommandCall& call, sLONG) {
  ScrapKind kind = KindParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  std::vector<uint8_t> data;
  VScrap* scrap = GetClipboard();
  if (scrap && kind != 0) scrap->GetData(kind, data);
  VDataSource_blob_link blob(call, 2);
  bool ok = blob.EnsureBlob(true) &&
            RaiseCommandError(call.block, blob.Assign(data.data(), sLONG(data.size())), VT_BLOB, true, 105);
  SetOKVariable(call, ok && !data.empty());
}

void Command_402(CommandCall& call, sLONG) {
  VScrap* scrap = GetClipboard();
  SetOKVariable(call, scrap && scrap->Clear());
}

void Command_403(CommandCall& call, sLONG) {
  ScrapKind kind = KindParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  VDataSource_blob_link blob(call, 2);
  if (!blob.EnsureBlob(false)) return;
  Handle block = blob.GetBlobHandle();
  VScrap* scrap = GetClipboard();
  bool ok = false;
  if (scrap && kind != 0) {
    // New data of a kind already there replaces everything; other kinds add to what is there.
    if (scrap->HasData(kind)) scrap->Clear();
    ok = scrap->PutData(kind, block ? *block : nullptr, nexa::VSize(GetHandleSizeOrZero(block)));
  }
  SetOKVariable(call, ok);
}

void Command_521(CommandCall& call, sLONG) {
  nexa::VPicture picture;
  bool ok = false;
  VScrap* scrap = GetClipboard();
  if (ReadPictureParameter(call, 1, picture) && scrap) {
    std::vector<uint8_t> data;
    if (picture.SaveToBlob(data) == nexa::VE_OK) {
      scrap->Clear();
      ok = scrap->PutPicture(data);
    }
  }
  SetOKVariable(call, ok);
}

void Command_522(CommandCall& call, sLONG) {
  nexa::VPicture picture;
  std::vector<uint8_t> data;
  VScrap* scrap = GetClipboard();
  bool ok = scrap && scrap->GetPicture(data) && picture.ReadFromBlob(data.data(), data.size()) == nexa::VE_OK;
  if (!ok) picture.Clear();
  if (!SetPictureParameter(call, 1, picture)) ok = false;
  SetOKVariable(call, ok);
}

void Command_523(CommandCall& call, sLONG) {
  VString text;
  if (!GetTextParameter(call, 1, text)) return;
  VScrap* scrap = GetClipboard();
  bool ok = false;
  if (scrap) {
    scrap->Clear();
    ok = scrap->PutText(text, 2);
  }
  SetOKVariable(call, ok);
}

void Command_524(CommandCall& call, sLONG) {
  VString text;
  VScrap* scrap = GetClipboard();
  bool ok = scrap && scrap->HasText() && scrap->GetText(text);
  SetTextResult(call, text);
  SetOKVariable(call, ok);
}

void Command_958(CommandCall& call, sLONG) {
  bool withNames = call.parameterCount >= 3;
  VScrap* scrap = GetClipboard();
  std::vector<VString> kinds, codes, names;
  if (scrap) {
    std::vector<ScrapKind> available;
    scrap->GetAllAvailableKinds(available);
    nexa::VScrapKindManager* manager = nexa::VScrapKindManager::Get();
    for (ScrapKind code : available) {
      VString identifier, name;
      manager->GetIdentifier(code, identifier);
      kinds.push_back(identifier);
      codes.push_back(code == 0 ? VString() : VString(std::to_string(code).c_str()));
      manager->GetClipboardFormatName(code, name);
      names.push_back(name);
    }
  }
  bool ok = SetTextArrayParameter(call, 1, kinds) && SetTextArrayParameter(call, 2, codes) &&
            (!withNames || SetTextArrayParameter(call, 3, names));
  SetOKVariable(call, ok && scrap);
}

void Command_975(CommandCall& call, sLONG) {
  VString text;
  if (!GetTextParameter(call, 1, text)) return;
  bool append = IsStarParameter(call, 2);
  nexa::VFilePath path;
  VScrap* scrap = GetClipboard();
  bool ok = false;
  if (scrap && ResolvePath(call, text, path)) {
    if (append && scrap->HasFilePaths()) {
      ok = scrap->AppendFilePath(path);
    } else {
      scrap->Clear();
      ok = scrap->PutFilePath(path);
    }
  }
  SetOKVariable(call, ok);
}

void Command_976(CommandCall& call, sLONG) {
  sLONG index = GetLongParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  nexa::VFilePath path;
  VScrap* scrap = GetClipboard();
  bool ok = scrap && index >= 1 && scrap->HasFilePaths() && scrap->GetFilePath(index, path);
  SetTextResult(call, ok ? path.GetPath() : VString());
  SetOKVariable(call, ok);
}
