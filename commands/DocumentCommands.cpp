// Documents: opening, creating and closing them by reference number, their size, position,
// properties and type, whole documents to and from BLOBs and texts, and moving, copying and
// deleting them.
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/CommunicationChannel.h"
#include "commands/DocumentParameters.h"
#include "commands/VDataSource_blob_link.h"
#include "language/interpreter/VQzFileManager.h"
#include "language/interpreter/calcblock.h"
#include "platform/fenestra/VFileIcon.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VFileDesc.h"
#include "platform/fundus/VFileKind.h"
#include "platform/fundus/VFolder.h"
#include "platform/fundus/VTime.h"
#include "platform/pictor/VPicture.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/QzFileDialog.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzLegacyGlobals.h"

using namespace nexa;

namespace {

enum : sLONG { kOpenDocument = 264, kAppendDocument = 265, kCreateDocument = 266 };
enum : sLONG { kModeReadWrite = 0, kModeReadWriteToo = 1, kModeChooseOnly = 3 };
constexpr sWORD kErrUnknownDocument = -51;
constexpr sWORD kErrUnknownCharSet = -10512;
constexpr sLONG kDocumentUnknownCharSetMessage = 129;
constexpr sLONG8 kLargestBlobDocument = 2147483646;
constexpr uint8_t kSaveDialog = 0x20;
constexpr sLONG kDefaultIconSize = 32;

// A generic error of the code, stopping the method now.
void RaiseGenericError(const CommandCall& call, sWORD code) {
  ReportErrorCode(call.block, code);
  SetPendingLanguageErrorCode(call.block ? call.block->CheckPushedError() : code);
}

// The kind a type text stands for ("TEXT", a four-character type, or an extension).
bool KindOfTypeText(const VString& typeText, nexa::VFileKind& out) {
  nexa::VFileKindManager* kinds = nexa::VFileKindManager::Get();
  nexa::OsType type = 0;
  if (nexa::VFileKindManager::OsTypeFromText(typeText, type) && kinds->FindKindByOsType(type, out)) return true;
  return kinds->FindKindByExtension(typeText, out);
}

// The extension a type text gives a path without one: the kind's preferred extension ("txt"
// for "TEXT"), else the first three characters of the type.
VString ExtensionOfType(const VString& typeText) {
  nexa::VFileKind kind;
  VString extension;
  if (KindOfTypeText(typeText, kind) && kind.GetPreferredExtension(extension)) return extension;
  if (typeText.EqualToStringRaw(VString("TEXT"))) return VString("txt");
  VString clean = typeText;
  while (clean.BeginsWith(VString("."))) clean.Remove(1, 1);
  return clean.GetSubString(1, std::min<sLONG>(3, clean.GetLength()));
}

// The first item of a ";" list of types.
VString FirstType(const VString& types) {
  std::vector<VString> items;
  types.GetSubStrings(u';', items);
  return items.empty() ? VString() : items.front();
}

// The extensions a dialog offers for a type list; empty for any document.
VString DialogTypes(const VString& types) {
  std::vector<VString> items;
  types.GetSubStrings(u';', items);
  VString out;
  for (const VString& item : items) {
    if (item.EqualToStringRaw(VString("*")) || item.EqualToStringRaw(VString(".*")) ||
        item.EqualToStringRaw(VString("*.*")))
      continue;
    if (!out.IsEmpty()) out.AppendUniChar(u';');
    out.AppendString(ExtensionOfType(item));
  }
  return out;
}

// Completes a path without an extension (see the opening commands).
void CompletePath(sLONG command, const VString& type, VFilePath& path) {
  VString name = GetPathName(path);
  bool trailingDot = name.GetLength() > 1 && name[name.GetLength() - 1] == u'.';
  VString extension;
  path.GetExtension(extension);
  if (!extension.IsEmpty()) return;
  if (trailingDot) {
    name.Truncate(name.GetLength() - 1);
    path.SetFileName(name);
    if (type.IsEmpty()) return;
  }
  if (!type.IsEmpty()) {
    path.SetExtension(ExtensionOfType(type));
  } else if (command == kCreateDocument) {
    path.SetExtension(VString("txt"));
  } else {
    VFilePath withText = path;
    withText.SetExtension(VString("txt"));
    if (!VFile(path).Exists() && VFile(withText).Exists()) path = withText;
  }
}

bool ChooseWithDialog(const CommandCall& call, sLONG command, const VString& types, VFilePath& out) {
  VString dialogTypes = DialogTypes(command == kCreateDocument && types.IsEmpty() ? VString("TEXT") : types);
  std::vector<VFilePath> chosen;
  bool confirmed = ShowFileDialog(GetDatabaseFolderPath(call), VString(), dialogTypes, VString(),
                                  command == kCreateDocument ? kSaveDialog : 0, chosen, 0);
  if (!confirmed || chosen.empty()) return false;
  out = chosen.front();
  VString extension;
  out.GetExtension(extension);
  VString first = FirstType(dialogTypes);
  if (extension.IsEmpty() && !first.IsEmpty()) out.SetExtension(first);
  return true;
}

sLONG OpenChosenDocument(const CommandCall& call, sLONG command, sLONG mode, const VFilePath& path) {
  VFile file(path);
  nexa::FileAccess access = mode == kModeReadWrite || mode == kModeReadWriteToo ? nexa::FA_READ_WRITE : nexa::FA_READ;
  VError err = nexa::VE_OK;
  if (command == kCreateDocument) err = file.Create(true);
  nexa::VFileDesc* document = nullptr;
  if (err == nexa::VE_OK) err = file.Open(access, &document);
  if (err == nexa::VE_OK && command == kAppendDocument) err = document->SetPos(document->GetSize());
  VQzFileManager* manager = GetCallFileManager(call);
  if (err != nexa::VE_OK || !manager) {
    delete document;
    RaiseFileError(call, kFileMsgOpen, FileErrorCode(err, kFileErrNotFound), path.GetPath());
    return 0;
  }
  return manager->RegisterFileDesc(document, CurrentProcessNumber());
}

// The document of parameter N; the error -51 when the number names none.
nexa::VFileDesc* DocumentParameter(const CommandCall& call, sLONG n, bool reportUnknown) {
  sLONG reference = GetLongParameter(call, n);
  if (GetPendingLanguageErrorCode() != 0) return nullptr;
  nexa::VFileDesc* document = GetDocumentOfReference(call, reference);
  if (!document && reportUnknown) RaiseGenericError(call, kErrUnknownDocument);
  return document;
}

bool SetTimeParameter(const CommandCall& call, sLONG n, sLONG seconds) {
  ValueCell cell;
  InitValueCell(VT_TIME, 0, &cell);
  cell.u.time = seconds;
  return SetParameterValue(call, n, &cell, VT_TIME);
}

void SplitLocalTime(const nexa::VTime& time, DateRecord& date, sLONG& seconds) {
  sWORD year, month, day, hour, minute, second, millisecond;
  time.GetLocalTime(year, month, day, hour, minute, second, millisecond);
  date = DateRecord{day, month, year};
  seconds = hour * 3600 + minute * 60 + second;
}

nexa::VTime JoinLocalTime(const DateRecord& date, sLONG seconds) {
  nexa::VTime time;
  time.FromLocalTime(date.year, date.month, date.day, seconds / 3600, seconds % 3600 / 60, seconds % 60);
  return time;
}

// Locked is the lack of the owner's write permission.
VError SetLocked(const VFile& file, bool locked) {
  struct stat st;
  std::string path = file.GetPath().GetPosixPathUTF8();
  if (::stat(path.c_str(), &st) != 0) return nexa::VE_FILE_NOT_FOUND;
  mode_t mode = locked ? st.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH) : st.st_mode | S_IWUSR;
  if ((mode & 07777) == (st.st_mode & 07777)) return nexa::VE_OK;
  return ::chmod(path.c_str(), mode & 07777) == 0 ? nexa::VE_OK : nexa::VE_FILE_CANNOT_WRITE;
}

bool IsLocked(const VFile& file) {
  struct stat st;
  return ::stat(file.GetPath().GetPosixPathUTF8().c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

VString TextParameterOrEmpty(const CommandCall& call, sLONG n) {
  VString text;
  if (call.parameterCount >= n) GetTextParameter(call, n, text);
  return text;
}

}  // namespace

void Command_264(CommandCall& call, sLONG) {
  sLONG command = call.command;
  VString pathText = TextParameterOrEmpty(call, 1);
  sLONG mode = kModeReadWrite;
  VString types;
  if (call.parameterCount >= 2) {
    if (IsNumericValueType(GetParameterType(call, 2)))
      mode = GetLongParameter(call, 2);
    else
      types = TextParameterOrEmpty(call, 2);
  }
  if (call.parameterCount == 3) mode = GetLongParameter(call, 3);
  if (GetPendingLanguageErrorCode() != 0) return;

  VFilePath path;
  bool chosen;
  if (pathText.IsEmpty()) {
    chosen = ChooseWithDialog(call, command, types, path);
  } else {
    chosen = ResolvePath(call, pathText, path) && path.IsFile();
    if (chosen) CompletePath(command, FirstType(types), path);
  }
  SetDocumentVariable(call, chosen ? path.GetPath() : VString());
  sLONG reference = 0;
  if (!chosen && !pathText.IsEmpty()) RaiseFileError(call, kFileMsgOpen, kFileErrBadName, pathText);
  if (chosen && mode != kModeChooseOnly) reference = OpenChosenDocument(call, command, mode, path);
  SetDocumentRefResult(call, reference);
  SetOKVariable(call, chosen && (mode == kModeChooseOnly || reference != 0));
}

void Command_267(CommandCall& call, sLONG) {
  sLONG reference = GetLongParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  if (VQzFileManager* manager = GetCallFileManager(call)) manager->CloseDocument(reference);
}

void Command_479(CommandCall& call, sLONG) {
  double size = 0;
  bool ok = false;
  if (GetParameterType(call, 1) == VT_TIME) {
    if (nexa::VFileDesc* document = DocumentParameter(call, 1, false)) {
      sLONG8 bytes = 0;
      VError err = document->GetSize(&bytes);
      ok = err == nexa::VE_OK;
      if (ok)
        size = double(bytes);
      else
        RaiseFileError(call, kFileMsgRead, FileErrorCode(err), document->GetParentVFile()->GetPath().GetPath());
    }
  } else {
    VRefPtr<VFile> file;
    if (GetFileParameter(call, 1, true, file)) {
      sLONG8 bytes = 0;
      // Files have no resource fork here: its size is 0.
      VError err = IsStarParameter(call, 2) ? nexa::VE_OK : file->GetSize(&bytes);
      ok = err == nexa::VE_OK;
      if (ok)
        size = double(bytes);
      else
        RaiseFileError(call, kFileMsgRead, FileErrorCode(err), file->GetPath().GetPath());
    }
  }
  SetRealResult(call, size);
  SetOKVariable(call, ok);
}

void Command_480(CommandCall& call, sLONG) {
  double size = GetRealParameter(call, 2);
  nexa::VFileDesc* document = DocumentParameter(call, 1, true);
  bool ok = false;
  if (document) {
    VError err = size < 0 ? nexa::VE_INVALID_PARAMETER : document->SetSize(sLONG8(size));
    ok = err == nexa::VE_OK;
    if (!ok) RaiseGenericError(call, FileErrorCode(err));
  }
  SetOKVariable(call, ok);
}

void Command_481(CommandCall& call, sLONG) {
  nexa::VFileDesc* document = DocumentParameter(call, 1, false);
  SetRealResult(call, document ? double(document->GetPos()) : -1.0);
  SetOKVariable(call, document != nullptr);
}

void Command_482(CommandCall& call, sLONG) {
  double offset = GetRealParameter(call, 2);
  sLONG anchor = call.parameterCount >= 3 ? GetLongParameter(call, 3) : 1;
  nexa::VFileDesc* document = DocumentParameter(call, 1, false);
  bool ok = false;
  if (document && anchor >= 0 && anchor <= 3) {
    sLONG8 size = document->GetSize();
    sLONG8 position = anchor == 2 ? size + sLONG8(offset) : anchor == 3 ? document->GetPos() + sLONG8(offset)
                                                                        : sLONG8(offset);
    if (anchor == 1 && position < 0) position = 0;
    if (position > size) position = size;
    ok = position >= 0 && document->SetPos(position) == nexa::VE_OK;
  }
  SetOKVariable(call, ok);
}

void Command_477(CommandCall& call, sLONG) {
  VRefPtr<VFile> file;
  if (!GetFileParameter(call, 1, true, file)) {
    SetOKVariable(call, false);
    return;
  }
  nexa::VTime modified, created;
  VError err = file->GetTimeAttributes(&modified, &created);
  if (err != nexa::VE_OK) {
    RaiseFileError(call, kFileMsgRead, FileErrorCode(err), file->GetPath().GetPath());
    SetOKVariable(call, false);
    return;
  }
  VString name;
  file->GetName(name);
  DateRecord createdOn, modifiedOn;
  sLONG createdAt = 0, modifiedAt = 0;
  SplitLocalTime(created, createdOn, createdAt);
  SplitLocalTime(modified, modifiedOn, modifiedAt);
  // Hidden files are those whose name starts with a dot.
  bool ok = SetBooleanParameter(call, 2, IsLocked(*file)) && SetBooleanParameter(call, 3, name.BeginsWith(VString("."))) &&
            SetDateParameter(call, 4, createdOn) && SetTimeParameter(call, 5, createdAt) &&
            SetDateParameter(call, 6, modifiedOn) && SetTimeParameter(call, 7, modifiedAt);
  SetOKVariable(call, ok);
}

void Command_478(CommandCall& call, sLONG) {
  VRefPtr<VFile> file;
  if (!GetFileParameter(call, 1, true, file)) {
    SetOKVariable(call, false);
    return;
  }
  bool locked = GetBooleanParameter(call, 2);
  DateRecord createdOn{0, 0, 0}, modifiedOn{0, 0, 0};
  GetDateParameter(call, 4, createdOn);
  sLONG createdAt = GetTimeParameter(call, 5);
  GetDateParameter(call, 6, modifiedOn);
  sLONG modifiedAt = GetTimeParameter(call, 7);
  if (GetPendingLanguageErrorCode() != 0) return;
  // The creation time is kept by the file system alone, and a name's leading dot, not a flag,
  // hides a file: both are left as they are.
  nexa::VTime modified = JoinLocalTime(modifiedOn, modifiedAt);
  nexa::VTime created = JoinLocalTime(createdOn, createdAt);
  VError err;
  // A locked file takes its times before it is locked.
  if (!locked) {
    err = SetLocked(*file, false);
    if (err == nexa::VE_OK) err = file->SetTimeAttributes(&modified, &created);
  } else {
    err = file->SetTimeAttributes(&modified, &created);
    if (err == nexa::VE_OK) err = SetLocked(*file, true);
  }
  if (err != nexa::VE_OK) RaiseFileError(call, kFileMsgRead, FileErrorCode(err), file->GetPath().GetPath());
  SetOKVariable(call, err == nexa::VE_OK);
}

void Command_528(CommandCall& call, sLONG) {
  VString text;
  GetTextParameter(call, 1, text);
  VFilePath path;
  bool ok = ResolvePath(call, text, path);
  VString extension, type;
  path.GetExtension(extension);
  nexa::VFileKind kind;
  nexa::OsType osType = 0;
  if (nexa::VFileKindManager::Get()->FindKindByExtension(extension, kind) && kind.GetPreferredOsType(osType))
    type = nexa::VFileKindManager::OsTypeToText(osType);
  else
    type = extension;
  SetTextResult(call, ok ? type : VString());
  SetOKVariable(call, ok);
}

void Command_529(CommandCall& call, sLONG) {
  SetTextResult(call, VString());
  SetOKVariable(call, true);
}

void Command_530(CommandCall& call, sLONG) {
  VRefPtr<VFile> file;
  VString type;
  GetTextParameter(call, 2, type);
  if (!GetFileParameter(call, 1, true, file)) {
    SetOKVariable(call, false);
    return;
  }
  nexa::VFileKind kind;
  VString extension;
  if (!(KindOfTypeText(type, kind) && kind.GetPreferredExtension(extension))) extension = type;
  VString name;
  file->GetNameWithoutExtension(name);
  if (!extension.IsEmpty()) {
    name.AppendUniChar(u'.');
    name.AppendString(extension);
  }
  VError err = file->Rename(name);
  if (err != nexa::VE_OK) RaiseFileError(call, kFileMsgRead, FileErrorCode(err), file->GetPath().GetPath());
  SetOKVariable(call, err == nexa::VE_OK);
}

void Command_531(CommandCall& call, sLONG) { SetOKVariable(call, true); }

void Command_525(CommandCall& call, sLONG) {
  VRefPtr<VFile> file;
  if (!GetFileParameter(call, 1, true, file)) {
    SetOKVariable(call, false);
    return;
  }
  VDataSource_blob_link blob(call, 2);
  std::vector<nexa::uBYTE> bytes;
  sLONG8 size = 0;
  VError err = file->GetSize(&size);
  if (err == nexa::VE_OK && size > kLargestBlobDocument) err = nexa::VE_MEMORY_FULL;
  if (err == nexa::VE_OK) err = file->GetContent(bytes);
  if (err != nexa::VE_OK) {
    RaiseFileError(call, kFileMsgRead, FileErrorCode(err), file->GetPath().GetPath());
    SetOKVariable(call, false);
    return;
  }
  bool ok = blob.EnsureBlob(true) &&
            RaiseCommandError(call.block, blob.Assign(bytes.data(), sLONG(bytes.size())), VT_BLOB, true, 105);
  SetOKVariable(call, ok);
}

void Command_526(CommandCall& call, sLONG) {
  VDataSource_blob_link blob(call, 2);
  if (!blob.EnsureBlob(false)) return;
  VRefPtr<VFile> file;
  VString text;
  GetTextParameter(call, 1, text);
  if (!GetFileParameter(call, 1, false, file)) {
    RaiseFileError(call, kFileMsgWrite, kFileErrBadName, text);
    SetOKVariable(call, false);
    return;
  }
  Handle block = blob.GetBlobHandle();
  VError err = nexa::ReplaceFileContent(file->GetPath(), block ? *block : nullptr, nexa::VSize(GetHandleSizeOrZero(block)));
  if (err != nexa::VE_OK) RaiseFileError(call, kFileMsgWrite, FileErrorCode(err), file->GetPath().GetPath());
  SetOKVariable(call, err == nexa::VE_OK);
}

void Command_540(CommandCall& call, sLONG) {
  VRefPtr<VFile> source;
  VString targetText;
  GetTextParameter(call, 2, targetText);
  if (!GetFileParameter(call, 1, true, source)) {
    SetOKVariable(call, false);
    return;
  }
  VFilePath target;
  VError err = nexa::VE_FILE_BAD_NAME;
  if (ResolvePath(call, targetText, target)) {
    if (target.IsFolder()) target.ToSubFile(GetPathName(source->GetPath()));
    err = source->Move(target);
  }
  if (err != nexa::VE_OK) RaiseFileError(call, kFileMsgMove, FileErrorCode(err), source->GetPath().GetPath());
  SetOKVariable(call, err == nexa::VE_OK);
}

void Command_541(CommandCall& call, sLONG) {
  VString sourceText, targetText, newName;
  GetTextParameter(call, 1, sourceText);
  GetTextParameter(call, 2, targetText);
  bool named = call.parameterCount >= 3 && IsTextValueType(GetParameterType(call, 3));
  if (named) GetTextParameter(call, 3, newName);
  bool overwrite = IsStarParameter(call, named ? 4 : 3);
  if (GetPendingLanguageErrorCode() != 0) return;
  bool ok = false;
  VFilePath source, target;
  bool targetResolved = ResolvePath(call, targetText, target);
  ResolvePath(call, sourceText, source);
  VFolder sourceFolder(source.ToFolder());
  if (!source.IsEmpty() && (source.IsFolder() || sourceFolder.Exists())) {
    if (!sourceFolder.Exists()) {
      RaiseFileError(call, kFileMsgMissing, kFileErrNotFound, sourceText);
    } else if (!targetResolved) {
      RaiseFileError(call, kFileMsgMissing, kFileErrNotFound, targetText);
    } else if (!target.IsFolder()) {
      RaiseFileError(call, kFileMsgMissing, kFileErrBadName, targetText);
    } else {
      VFilePath copy = target;
      copy.ToSubFolder(newName.IsEmpty() ? GetPathName(source) : newName);
      VError err = sourceFolder.CopyTo(copy.ToFolder(), overwrite);
      if (err != nexa::VE_OK) RaiseFileError(call, kFileMsgCopyOrDelete, FileErrorCode(err), sourceText);
      ok = err == nexa::VE_OK;
    }
  } else {
    VFile sourceFile(source.IsEmpty() ? VFilePath() : source);
    if (source.IsEmpty() || !sourceFile.Exists()) {
      RaiseFileError(call, kFileMsgMissing, kFileErrNotFound, sourceText);
    } else if (!targetResolved) {
      RaiseFileError(call, kFileMsgMissing, kFileErrNotFound, targetText);
    } else {
      if (target.IsFolder()) target.ToSubFile(GetPathName(source));
      if (!newName.IsEmpty() && !target.SetFileName(newName)) {
        RaiseFileError(call, kFileMsgCopyOrDelete, kFileErrBadName, newName);
      } else {
        VError err = sourceFile.CopyTo(target, nullptr, overwrite);
        if (err != nexa::VE_OK) RaiseFileError(call, kFileMsgCopyOrDelete, FileErrorCode(err), sourceText);
        ok = err == nexa::VE_OK;
      }
    }
  }
  SetOKVariable(call, ok);
}

void Command_159(CommandCall& call, sLONG) {
  VRefPtr<VFile> file;
  if (!GetFileParameter(call, 1, true, file)) {
    SetOKVariable(call, false);
    return;
  }
  // The system would delete a file that is still open; the language does not.
  VError err = file->IsInUse() ? nexa::VE_FILE_CANNOT_DELETE : file->Delete();
  if (err != nexa::VE_OK) RaiseFileError(call, kFileMsgCopyOrDelete, kFileErrBusy, file->GetPath().GetPath());
  SetOKVariable(call, err == nexa::VE_OK);
}

void Command_700(CommandCall& call, sLONG) {
  VString text = TextParameterOrEmpty(call, 1);
  sLONG size = call.parameterCount >= 3 ? GetLongParameter(call, 3) : kDefaultIconSize;
  if (GetPendingLanguageErrorCode() != 0) return;
  VFilePath path;
  bool found = false;
  if (text.IsEmpty()) {
    std::vector<VFilePath> chosen;
    if (ShowFileDialog(GetDatabaseFolderPath(call), VString(), VString(), VString(), 0, chosen, 0) && !chosen.empty()) {
      path = chosen.front();
      SetDocumentVariable(call, path.GetPath());
    } else {
      SetDocumentVariable(call, VString());
    }
  } else {
    VRefPtr<VFile> file;
    VRefPtr<VFolder> folder;
    if (ResolveFileOrFolder(call, text, file, folder)) path = file ? file->GetPath() : folder->GetPath();
  }
  nexa::VPicture picture;
  std::vector<uint8_t> icon;
  if (!path.IsEmpty() && nexa::GetFileIconData(path, size, icon)) {
    picture.FromData(icon.data(), icon.size());
    found = true;
  }
  const bool stored = SetPictureParameter(call, 2, picture);
  SetOKVariable(call, found && stored);
}

void Command_1236(CommandCall& call, sLONG) {
  VRefPtr<VFile> file;
  if (!GetFileParameter(call, 1, true, file)) return;
  nexa::CharSet charSet = call.parameterCount >= 2 ? GetCharSetParameter(call, 2) : nexa::VTC_DEFAULT_TEXT;
  ELineEnding ending = call.parameterCount >= 3 ? GetLineEndingParameter(call, 3) : kLineEndingNative;
  if (GetPendingLanguageErrorCode() != 0) return;
  if (charSet == nexa::VTC_UNKNOWN) {
    ReportCommandError(call.block, kDocumentUnknownCharSetMessage, kErrUnknownCharSet);
    return;
  }
  std::vector<nexa::uBYTE> bytes;
  VError err = file->GetContent(bytes);
  VString text;
  if (err != nexa::VE_OK) {
    RaiseFileError(call, kFileMsgRead, FileErrorCode(err), file->GetPath().GetPath());
  } else {
    nexa::VTextConverters* converters = nexa::VTextConverters::Get();
    const nexa::uBYTE* start = bytes.data();
    nexa::VSize length = bytes.size(), mark = 0;
    nexa::CharSet marked = charSet;
    // A byte order mark of the set asked for is not part of the text.
    if (converters->ParseBOM(start, length, mark, marked) && (charSet == nexa::VTC_DEFAULT_TEXT || marked == charSet)) {
      start += mark;
      length -= mark;
      charSet = marked;
    }
    if (charSet == nexa::VTC_DEFAULT_TEXT) charSet = nexa::VTC_UTF_8;
    converters->ConvertToVString(start, length, charSet, text);
    ConvertLineEndings(text, ending);
  }
  SetTextResult(call, text);
}

void Command_1237(CommandCall& call, sLONG) {
  VRefPtr<VFile> file;
  VString pathText, text;
  GetTextParameter(call, 1, pathText);
  GetTextParameter(call, 2, text);
  nexa::CharSet charSet = call.parameterCount >= 3 ? GetCharSetParameter(call, 3) : nexa::VTC_UTF_8;
  ELineEnding ending = call.parameterCount >= 4 ? GetLineEndingParameter(call, 4) : kLineEndingNative;
  if (GetPendingLanguageErrorCode() != 0) return;
  if (charSet == nexa::VTC_UNKNOWN || charSet == nexa::VTC_DEFAULT_TEXT) {
    ReportCommandError(call.block, kDocumentUnknownCharSetMessage, kErrUnknownCharSet);
    return;
  }
  if (!GetFileParameter(call, 1, false, file)) {
    RaiseFileError(call, kFileMsgWrite, kFileErrBadName, pathText);
    return;
  }
  ConvertLineEndings(text, ending);
  nexa::VTextConverters* converters = nexa::VTextConverters::Get();
  std::vector<char> bytes;
  // The sets of two and four bytes start with their byte order mark; UTF-8 goes without one.
  if (charSet != nexa::VTC_UTF_8) converters->GetBOM(charSet, bytes);
  std::vector<char> encoded;
  converters->ConvertFromVString(text, charSet, encoded);
  if (bytes.empty())
    bytes.swap(encoded);
  else
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  VError err = nexa::ReplaceFileContent(file->GetPath(), bytes.data(), bytes.size());
  if (err != nexa::VE_OK) RaiseFileError(call, kFileMsgWrite, FileErrorCode(err), file->GetPath().GetPath());
}
