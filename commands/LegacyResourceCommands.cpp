// Legacy resource files that methods open, create and close, and the resources they read and
// write in them. Every file a method opens joins the resource chain of the method's database; a
// resource is looked for in the file a command names or, without one, through the chain.
//
// A change is written to its file at once, the whole file anew through a temporary file, so that
// a crash leaves the old file or the new one; a change that cannot be written is taken back, and
// the file and the chain stay as they were.
#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "app/base/VQzLocalizationManager.h"
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/DocumentParameters.h"
#include "commands/VDataSource_blob_link.h"
#include "database/VQzDatabase.h"
#include "language/values/VDataSource.h"
#include "language/values/ValueCell.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VFileKind.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/pictor/VPicture.h"
#include "resources/VLegacyResourceFile.h"
#include "resources/VQzPictureManager.h"
#include "resources/VResourceChain.h"
#include "resources/VResourcePictures.h"
#include "runtime/QzFileDialog.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::OsType;
using nexa::sLONG;
using nexa::sWORD;
using nexa::uBYTE;
using nexa::VString;

namespace {

constexpr OsType kPICT = nexa::MakeOsType('P', 'I', 'C', 'T'), kStoredPicture = nexa::MakeOsType('Q', 'P', 'C', 'T');
constexpr OsType kMask = nexa::MakeOsType('M', 'A', 'S', 'K');
constexpr OsType kColorIcon = nexa::MakeOsType('c', 'i', 'c', 'n'), kStoredIcon = nexa::MakeOsType('q', 'p', 'c', 't');
constexpr OsType kText = nexa::MakeOsType('T', 'E', 'X', 'T'), kString = nexa::MakeOsType('S', 'T', 'R', ' ');
constexpr OsType kStringList = nexa::MakeOsType('S', 'T', 'R', '#');

// Messages of list 91.
enum : sLONG {
  kMsgCannotDelete = 44,
  kMsgCannotOpen = 75,
  kMsgCannotCreate = 76,
  kMsgNotOpen = 110,
  kMsgNoMemory = 111,
  kMsgCannotWrite = 112,
};
// The Resource Manager's codes the commands give themselves.
constexpr sWORD kErrFileNotOpen = -38;
constexpr sWORD kErrDuplicateFile = -48;
constexpr sWORD kErrBadParameter = -50;
constexpr sWORD kErrNoMemory = -108;
constexpr sWORD kErrNoSuchFile = -193;

constexpr sLONG kMaxListStrings = 32000;
// The kind of the files 496 creates when no type is given.
const char* const kResourceFileKind = "com.qzengine.legacy-resource-file";

VResourceChain* ChainOf(const CommandCall& call) {
  VQzDatabase* database = GetCallDatabase(call);
  return database ? database->GetResourceChain() : nullptr;
}

VQzPictureManager* PicturesOf(const CommandCall& call) {
  VQzDatabase* database = GetCallDatabase(call);
  return database ? database->GetPictureLibrary() : nullptr;
}

// The picture caches that read a resource of that type: the 'PICT' cache reads the stored
// picture and the mask of the same id, the 'cicn' cache the stored icon.
void DropPictureCaches(const CommandCall& call, OsType type, sWORD id) {
  VQzPictureManager* pictures = PicturesOf(call);
  if (!pictures) return;
  if (type == kStoredPicture || type == kMask) type = kPICT;
  if (type == kStoredIcon) type = kColorIcon;
  pictures->InvalidateResourcePicture(type, id);
}

void DropAllPictureCaches(const CommandCall& call) {
  if (VQzPictureManager* pictures = PicturesOf(call)) pictures->InvalidateResourcePictures();
}

// Reports the message with the Resource Manager's code and keeps the code as its last error.
void ReportResourceError(const CommandCall& call, sLONG message, sWORD code) {
  VLegacyResourceFile::SetResError(code);
  ReportCommandError(call.block, message, code);
}

// Parameter N as a resource file: -1, the whole chain, when it is absent, -1 or 0; else a file
// of the chain. Anything else is error 110 with -38 (false, nothing done).
bool CheckResourceFileParameter(const CommandCall& call, sLONG n, sWORD& outRef) {
  outRef = -1;
  if (call.parameterCount < n) return true;
  // References are time values; a number kept in a longint names the same file.
  const sLONG value =
      IsNumericValueType(GetParameterType(call, n)) ? GetLongParameter(call, n) : GetTimeParameter(call, n);
  if (GetPendingLanguageErrorCode() != 0) return false;
  if (value == 0 || value == -1) return true;
  VResourceChain* chain = ChainOf(call);
  if (value >= -32768 && value <= 32767 && chain && chain->FindResourceFile(sWORD(value))) {
    outRef = sWORD(value);
    return true;
  }
  ReportResourceError(call, kMsgNotOpen, kErrFileNotOpen);
  return false;
}

// A type parameter: its first four characters in the Mac character set. False for a shorter
// text (the command then does nothing). Read first by the commands that take one, it clears the
// last error as every command's start does.
bool ResourceTypeParameter(const CommandCall& call, sLONG n, OsType& out) {
  VLegacyResourceFile::SetResError(0);
  VString text;
  GetTextParameter(call, n, text);
  std::string bytes;
  if (GetPendingLanguageErrorCode() != 0 || !VStringToMacBytes(text, bytes, 4) || bytes.size() < 4) {
    SetOKVariable(call, false);
    return false;
  }
  out = nexa::MakeOsType(bytes[0], bytes[1], bytes[2], bytes[3]);
  return true;
}

VString TypeText(OsType type) {
  const uBYTE bytes[4] = {uBYTE(type >> 24), uBYTE(type >> 16), uBYTE(type >> 8), uBYTE(type)};
  VString text;
  MacStringToVString(bytes, 4, text);
  return text;
}

// Ids are 16-bit: the low half of the number.
// Resource ids are words: a longer id names no resource rather than wrapping onto another.
bool FitsResourceID(sLONG id) { return id >= -32768 && id <= 32767; }

sWORD ResourceIDParameter(const CommandCall& call, sLONG n) { return sWORD(GetLongParameter(call, n)); }

// The start of every command: the last error cleared, the file and the chain checked. False when
// the command has nothing to work on (the file parameter's error is raised).
bool BeginResourceCommand(CommandCall& call, sLONG fileParameter, sWORD& outRef, VResourceChain*& outChain) {
  VLegacyResourceFile::SetResError(0);
  SetOKVariable(call, false);
  if (!CheckResourceFileParameter(call, fileParameter, outRef)) return false;
  outChain = ChainOf(call);
  return outChain != nullptr;
}

// Reads in the named file, else through the chain.
VResourceFetcher FetcherOf(VResourceChain& chain, sWORD ref) {
  return [&chain, ref](OsType type, sWORD id, std::vector<uBYTE>& out) {
    return chain.GetResourceInFile(ref, type, id, out);
  };
}

// The file whose resource a command changes: the named one, else the chain's file that holds
// the resource (with `searchChain`), else the file added last. Null, with error `message` and
// -193, when there is none.
VLegacyResourceFile* FileToChange(const CommandCall& call, VResourceChain& chain, sWORD ref, bool searchChain,
                                  OsType type, sWORD id, sLONG message) {
  if (ref == -1 && searchChain) {
    const sWORD holder = chain.FindFileOfResource(type, id);
    if (holder != -1) ref = holder;
  }
  VLegacyResourceFile* file = chain.GetResourceFile(ref);
  if (!file) ReportResourceError(call, message, kErrNoSuchFile);
  return file;
}

// Applies a change to one resource of the file and writes the file. A change or a write that
// fails is reported with `message` and the file is put back as it was: the same resources in the
// same order, and nothing left to write that was not before.
bool ChangeAndWrite(const CommandCall& call, VLegacyResourceFile& file, sLONG message,
                    const std::function<sWORD()>& change) {
  VLegacyResourceFile::Saved before = file.Save();
  sWORD error = change();
  if (error == 0) error = file.Update();
  if (error == 0) return true;
  file.Restore(std::move(before));
  ReportResourceError(call, message, error);
  return false;
}

// Stores data as a resource: the existing one's data replaced (its name and attributes kept),
// else a new resource without a name.
bool WriteResourceData(const CommandCall& call, VResourceChain& chain, sWORD ref, bool searchChain, OsType type,
                       sWORD id, const void* data, size_t size) {
  VLegacyResourceFile* file = FileToChange(call, chain, ref, searchChain, type, id, kMsgCannotWrite);
  if (!file) return false;
  return ChangeAndWrite(call, *file, kMsgCannotWrite, [&] {
    VString name;
    file->GetResourceInfo(type, id, &name, nullptr);
    return file->AddResource(type, id, name, data, size);
  });
}

// The file that holds an existing resource (the named one, else the chain's file that has it);
// null when the resource is missing, which is no error.
VLegacyResourceFile* FileHolding(VResourceChain& chain, sWORD ref, OsType type, sWORD id) {
  if (ref == -1) ref = chain.FindFileOfResource(type, id);
  VLegacyResourceFile* file = ref == -1 ? nullptr : chain.GetResourceFile(ref);
  return file && file->GetResourceInfo(type, id, nullptr, nullptr) ? file : nullptr;
}

// The file kind that a type text names (a leading "." removed; an extension first, then a
// four-character type), else the program's own kind of resource files; its extensions go to the
// file dialogs.
VString DialogTypesOf(const VString& typeText) {
  nexa::VFileKindManager* kinds = nexa::VFileKindManager::Get();
  static const bool registered = kinds->RegisterPrivateFileKind(
      VString(kResourceFileKind), VString("Resource file"), {nexa::MakeOsType('r', 's', 'r', 'c')},
      {VString("rsrc"), VString("RSR")}, {});
  (void)registered;
  VString text = typeText;
  while (text.BeginsWith(VString("."))) text.Remove(1, 1);
  nexa::VFileKind kind;
  OsType type = 0;
  bool found = !text.IsEmpty() && (kinds->FindKindByExtension(text, kind) ||
                                   (nexa::VFileKindManager::OsTypeFromText(text, type) && kinds->FindKindByOsType(type, kind)));
  if (!found && text.IsEmpty()) found = kinds->FindKindByIdentifier(VString(kResourceFileKind), kind);
  if (!found) return text;
  VString types;
  for (const VString& extension : kind.extensions) {
    if (!types.IsEmpty()) types.AppendUniChar(u';');
    types.AppendString(extension);
  }
  return types;
}

// The file parameter 1 names, or the one the user chose in a dialog when it is empty. False when
// the dialog was cancelled or the text names no file (error 75 with -37 then).
bool ResourceFileToOpen(CommandCall& call, bool create, nexa::VFilePath& out) {
  VString pathText, typeText;
  if (call.parameterCount >= 1) GetTextParameter(call, 1, pathText);
  if (call.parameterCount >= 2) GetTextParameter(call, 2, typeText);
  if (GetPendingLanguageErrorCode() != 0) return false;
  if (pathText.IsEmpty()) {
    std::vector<nexa::VFilePath> chosen;
    if (!ShowFileDialog(GetDatabaseFolderPath(call), VString(), DialogTypesOf(typeText), VString(),
                        create ? kFileDialogSave : 0, chosen, 0) ||
        chosen.empty())
      return false;
    out = chosen.front();
  } else if (!ResolvePath(call, pathText, out) || !out.IsFile()) {
    ReportResourceError(call, kMsgCannotOpen, kFileErrBadName);
    return false;
  }
  SetDocumentVariable(call, out.GetPath());
  return true;
}

// Restores the layer's current resource file when the command ends.
class StKeepCurrentResourceFile {
 public:
  StKeepCurrentResourceFile() : fSaved(VLegacyResourceFile::CurResFile()) {}
  ~StKeepCurrentResourceFile() { VLegacyResourceFile::UseResFile(fSaved); }
  StKeepCurrentResourceFile(const StKeepCurrentResourceFile&) = delete;
  StKeepCurrentResourceFile& operator=(const StKeepCurrentResourceFile&) = delete;

 private:
  sWORD fSaved;
};

// The text of a resource's bytes in the Mac character set.
VString MacText(const uBYTE* bytes, size_t count) {
  VString text;
  if (count > 0) MacStringToVString(bytes, sLONG(count), text);
  return text;
}

// A resource named by a type (parameter 1) and an id (parameter 2) that exists, in the file of
// parameter fileParameter or the chain's file that holds it; null when it is missing (no error),
// the type is short or a parameter failed.
VLegacyResourceFile* ExistingResource(CommandCall& call, sLONG fileParameter, OsType& outType, sWORD& outID,
                                      const std::function<bool()>& readMore = nullptr) {
  sWORD ref = -1;
  VResourceChain* chain = nullptr;
  if (!ResourceTypeParameter(call, 1, outType)) return nullptr;
  outID = ResourceIDParameter(call, 2);
  if (readMore && !readMore()) return nullptr;
  if (GetPendingLanguageErrorCode() != 0 || !BeginResourceCommand(call, fileParameter, ref, chain)) return nullptr;
  return FileHolding(*chain, ref, outType, outID);
}

// The data of a resource of that type whose id is parameter 1, in the file of parameter 2 or
// through the chain; false when it is missing or a parameter failed.
bool ReadResourceOfId(CommandCall& call, OsType type, std::vector<uBYTE>& out) {
  sWORD ref = -1;
  VResourceChain* chain = nullptr;
  const sWORD id = ResourceIDParameter(call, 1);
  return GetPendingLanguageErrorCode() == 0 && BeginResourceCommand(call, 2, ref, chain) &&
         chain->GetResourceInFile(ref, type, id, out);
}

// The text result of a resource read by ReadResourceOfId.
void SetResourceTextResult(CommandCall& call, bool found, const VString& text) {
  if (GetPendingLanguageErrorCode() != 0) return;
  SetTextResult(call, found ? text : VString());
  SetOKVariable(call, found);
}

// Stores data as the resource of that type whose id is parameter 1, in the file of parameter 3;
// `data` reads parameter 2 into the bytes (false: nothing stored).
void WriteResourceOfId(CommandCall& call, OsType type, const std::function<bool(std::vector<uBYTE>&)>& data) {
  sWORD ref = -1;
  VResourceChain* chain = nullptr;
  const sWORD id = ResourceIDParameter(call, 1);
  std::vector<uBYTE> bytes;
  if (GetPendingLanguageErrorCode() != 0 || !data(bytes) || GetPendingLanguageErrorCode() != 0 ||
      !BeginResourceCommand(call, 3, ref, chain))
    return;
  if (WriteResourceData(call, *chain, ref, false, type, id, bytes.data(), bytes.size())) SetOKVariable(call, true);
}

// A picture of the id of parameter 1 into parameter 2, from the file of parameter 3 or the
// chain: the stored picture of `storedType`, else what `load` makes of the legacy resource.
void GetResourcePicture(CommandCall& call, OsType storedType,
                        EResourcePicture (*load)(const VResourceFetcher&, sWORD, nexa::VPicture&)) {
  sWORD ref = -1;
  VResourceChain* chain = nullptr;
  const sWORD id = ResourceIDParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0 || !BeginResourceCommand(call, 3, ref, chain)) return;
  const VResourceFetcher fetch = FetcherOf(*chain, ref);
  nexa::VPicture picture;
  EResourcePicture found = LoadStoredResourcePicture(fetch, storedType, id, picture);
  try {
    if (found == EResourcePicture::kNone) found = load(fetch, id, picture);
  } catch (const std::bad_alloc&) {
    return ReportResourceError(call, kMsgNoMemory, kErrNoMemory);
  }
  if (found == EResourcePicture::kPicture && SetPictureParameter(call, 2, picture)) SetOKVariable(call, true);
}

}  // namespace

// Create resource file(path{; type}) (selector 1) and Open resource file(path{; type}) (0): the
// file's reference, 0 when it could not be opened. An existing file is opened as it is.
void Command_496(CommandCall& call, sLONG selector) {
  const bool create = selector == 1;
  VLegacyResourceFile::SetResError(0);
  StKeepCurrentResourceFile current;
  nexa::VFilePath path;
  sWORD ref = -1;
  bool alreadyOpen = false;
  VResourceChain* chain = ChainOf(call);
  const bool chosen = ResourceFileToOpen(call, create, path);
  if (chosen && chain) {
    const std::string file = path.GetPosixPathUTF8();
    sWORD error = 0;
    if (create) {
      error = CreateLegacyResourceFile(file);
      if (error != 0 && error != kErrDuplicateFile) ReportResourceError(call, kMsgCannotCreate, error);
    }
    if (error == 0 || error == kErrDuplicateFile) {
      error = OpenResourceFileOfFile(file, false, ref, &alreadyOpen);
      if (error != 0) error = OpenResourceFileOfFile(file, false, ref, &alreadyOpen);
      // A missing file says so rather than "no resource map".
      if (error != 0 && !nexa::VFile(path).Exists()) error = kFileErrNotFound;
      if (error != 0) {
        ref = -1;
        ReportResourceError(call, kMsgCannotOpen, error);
      }
    }
  } else if (chosen) {
    ReportResourceError(call, kMsgCannotOpen, kErrNoSuchFile);
  }
  if (ref != -1) {
    chain->AddResourceFile(ref, !alreadyOpen);
    DropAllPictureCaches(call);
  }
  SetTimeResult(call, ref == -1 ? 0 : ref);
  SetOKVariable(call, ref != -1);
}

// Close resource file(file): its changes written, the file leaves the chain.
void Command_498(CommandCall& call, sLONG) {
  sWORD ref = -1;
  VResourceChain* chain = nullptr;
  if (!BeginResourceCommand(call, 1, ref, chain) || ref == -1) return;
  if (const sWORD error = chain->RemoveResourceFile(ref); error != 0) {
    ReportResourceError(call, kMsgCannotWrite, error);
    SetOKVariable(call, false);
    return;
  }
  DropAllPictureCaches(call);
  SetOKVariable(call, true);
}

// Resource type list(types{; file}): the types of the file, or of the chain (each once).
void Command_499(CommandCall& call, sLONG) {
  sWORD ref = -1;
  VResourceChain* chain = nullptr;
  if (!BeginResourceCommand(call, 2, ref, chain)) return;
  std::vector<OsType> types;
  for (sWORD each : ref == -1 ? chain->GetResourceFileRefs() : std::vector<sWORD>{ref}) {
    VLegacyResourceFile* file = chain->GetResourceFile(each);
    for (sLONG i = 1; file && i <= file->CountTypes(); ++i) {
      OsType type = 0;
      if (file->GetIndType(i, type) && std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
    }
  }
  std::vector<VString> texts;
  for (OsType type : types) texts.push_back(TypeText(type));
  if (SetTextArrayParameter(call, 1, texts)) SetOKVariable(call, true);
}

// Resource list(type; ids; names{; file}): the resources of the type in index order, without
// reading their data.
void Command_500(CommandCall& call, sLONG) {
  sWORD ref = -1;
  VResourceChain* chain = nullptr;
  OsType type = 0;
  if (!ResourceTypeParameter(call, 1, type) || !BeginResourceCommand(call, 4, ref, chain)) return;
  auto* ids = new nexa::VJSONArray;
  std::vector<VString> names;
  for (sWORD each : ref == -1 ? chain->GetResourceFileRefs() : std::vector<sWORD>{ref}) {
    VLegacyResourceFile* file = chain->GetResourceFile(each);
    sWORD id = 0;
    VString name;
    for (sLONG i = 1; file && file->GetIndexedResourceInfo(type, i, &id, &name); ++i) {
      ids->Push(nexa::VJSONValue(sLONG(id)));
      names.push_back(name);
    }
  }
  const bool ok = SetArrayParameterFromJSON(call, 2, VT_ARRAY_LONGINT, ids) && SetTextArrayParameter(call, 3, names);
  ids->Release();
  SetOKVariable(call, ok);
}

// Delete resource(type; id{; file}): a failure is error 44.
void Command_501(CommandCall& call, sLONG) {
  OsType type = 0;
  sWORD id = 0;
  VLegacyResourceFile* file = ExistingResource(call, 3, type, id);
  if (!file || !ChangeAndWrite(call, *file, kMsgCannotDelete, [&] { return file->RemoveResource(type, id); }))
    return;
  DropPictureCaches(call, type, id);
  SetOKVariable(call, true);
}

// Get picture resource(id; picture{; file}): the stored picture of the id, else the QuickDraw
// picture with its mask.
void Command_502(CommandCall& call, sLONG) { GetResourcePicture(call, kStoredPicture, LoadPICTResourcePicture); }

// Set picture resource(id; picture{; file}): stored as a QuickDraw picture; without a file the
// chain's picture of that id is replaced where it is.
void Command_503(CommandCall& call, sLONG) {
  sWORD ref = -1;
  VResourceChain* chain = nullptr;
  const sWORD id = ResourceIDParameter(call, 1);
  nexa::VPicture picture;
  {
    DataSourceRef source(GetParameterDataSource(call, 2, true));
    if (!source || !RaiseCommandError(call.block, source->GetPicture(picture), VT_PICTURE)) return;
  }
  if (GetPendingLanguageErrorCode() != 0 || !BeginResourceCommand(call, 3, ref, chain)) return;
  std::vector<uBYTE> pict;
  // A picture that has no QuickDraw form (an empty one among them) cannot be stored as one.
  if (picture.IsEmpty() || !picture.GetPicHandle(pict) || pict.empty())
    return ReportResourceError(call, kMsgCannotWrite, kErrBadParameter);
  if (!WriteResourceData(call, *chain, ref, true, kPICT, id, pict.data(), pict.size())) return;
  DropPictureCaches(call, kPICT, id);
  SetOKVariable(call, true);
}

// Get text resource(id{; file}): "" when there is none.
void Command_504(CommandCall& call, sLONG) {
  std::vector<uBYTE> bytes;
  const bool found = ReadResourceOfId(call, kText, bytes);
  SetResourceTextResult(call, found, MacText(bytes.data(), bytes.size()));
}

// Set text resource(id; text{; file})
void Command_505(CommandCall& call, sLONG) {
  WriteResourceOfId(call, kText, [&](std::vector<uBYTE>& out) {
    VString text;
    std::string bytes;
    if (!GetTextParameter(call, 2, text) && GetPendingLanguageErrorCode() != 0) return false;
    if (!VStringToMacBytes(text, bytes)) {
      ReportResourceError(call, kMsgCannotWrite, kErrBadParameter);
      return false;
    }
    out.assign(bytes.begin(), bytes.end());
    return true;
  });
}

// Get string resource(id{; file}): "" when there is none.
void Command_506(CommandCall& call, sLONG) {
  std::vector<uBYTE> bytes;
  // The length byte may not promise more than the resource holds.
  const bool found = ReadResourceOfId(call, kString, bytes) && !bytes.empty() && size_t(bytes[0]) + 1 <= bytes.size();
  SetResourceTextResult(call, found, found ? MacText(bytes.data() + 1, bytes[0]) : VString());
}

// Set string resource(id; text{; file}): at most 255 bytes of the text.
void Command_507(CommandCall& call, sLONG) {
  WriteResourceOfId(call, kString, [&](std::vector<uBYTE>& out) {
    VString text;
    GetTextParameter(call, 2, text);
    uint8_t pstring[256] = {0};
    VStringToMacString(text, pstring, 256);
    out.assign(pstring, pstring + 1 + pstring[0]);
    return true;
  });
}

// Get resource(type; id; blob{; file})
void Command_508(CommandCall& call, sLONG) {
  sWORD ref = -1;
  VResourceChain* chain = nullptr;
  OsType type = 0;
  if (!ResourceTypeParameter(call, 1, type)) return;
  const sWORD id = ResourceIDParameter(call, 2);
  if (GetPendingLanguageErrorCode() != 0 || !BeginResourceCommand(call, 4, ref, chain)) return;
  std::vector<uBYTE> bytes;
  if (!chain->GetResourceInFile(ref, type, id, bytes)) return;
  if (SetBlobParameter(call, 3, std::string(bytes.begin(), bytes.end()))) SetOKVariable(call, true);
}

// Set resource(type; id; blob{; file})
void Command_509(CommandCall& call, sLONG) {
  sWORD ref = -1;
  VResourceChain* chain = nullptr;
  OsType type = 0;
  if (!ResourceTypeParameter(call, 1, type)) return;
  const sWORD id = ResourceIDParameter(call, 2);
  std::vector<uBYTE> bytes;
  {
    VDataSource_blob_link blob(call, 3);
    sLONG size = 0;
    if (!blob.EnsureBlob(false) || !RaiseCommandError(call.block, blob.GetSize(&size), VT_BLOB)) return;
    bytes.resize(size_t(size));
    if (size > 0 && !RaiseCommandError(call.block, blob.ReadAt(0, bytes.data(), size), VT_BLOB)) return;
  }
  if (GetPendingLanguageErrorCode() != 0 || !BeginResourceCommand(call, 4, ref, chain)) return;
  if (!WriteResourceData(call, *chain, ref, false, type, id, bytes.data(), bytes.size())) return;
  DropPictureCaches(call, type, id);
  SetOKVariable(call, true);
}

// Get indexed string(list id; index{; file}): without a file the database's localized texts,
// else the string list resources of its chain; with one, that file's string list. "" and OK 0
// when there is no such string (an index below 1 or past the list's count).
void Command_510(CommandCall& call, sLONG) {
  const sLONG list = GetLongParameter(call, 1);
  const sLONG index = GetLongParameter(call, 2);
  if (GetPendingLanguageErrorCode() != 0) return;
  VLegacyResourceFile::SetResError(0);
  SetOKVariable(call, false);
  sWORD ref = -1;
  if (!CheckResourceFileParameter(call, 3, ref)) return;
  VQzDatabase* database = GetCallDatabase(call);
  VResourceChain* chain = ChainOf(call);
  VString text;
  bool found = false;
  std::vector<uBYTE> bytes;
  if (ref != -1) {
    // With a file an index within the list's count is found, even an empty string.
    std::vector<VString> strings;
    found = FitsResourceID(list) && chain->GetResourceOfFile(ref, kStringList, sWORD(list), bytes) &&
            ReadStringList(bytes, strings) && index >= 1 && index <= sLONG(strings.size());
    if (found) text = strings[size_t(index - 1)];
  } else {
    if (VQzLocalizationManager* localization = database ? database->GetLocalizationManager() : nullptr)
      found = localization->GetIndexedString(list, index, text);
    if (!found && chain && chain->GetResource(kStringList, list, bytes))
      found = GetIndexedStringFromList(bytes, index, text);
  }
  if (!found) text.Clear();
  SetTextResult(call, text);
  SetOKVariable(call, found);
}

// String list to array(list id; strings{; file}): without a file the strings of the database's
// localized texts of that id, else the file's string list.
void Command_511(CommandCall& call, sLONG) {
  sWORD ref = -1;
  VResourceChain* chain = nullptr;
  const sLONG list = GetLongParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  VLegacyResourceFile::SetResError(0);
  SetOKVariable(call, false);
  if (!CheckResourceFileParameter(call, 3, ref)) return;
  std::vector<VString> strings;
  bool found = false;
  if (ref == -1) {
    VQzDatabase* database = GetCallDatabase(call);
    VQzLocalizationManager* localization = database ? database->GetLocalizationManager() : nullptr;
    found = localization && localization->GetIndexedStringGroup(list, strings);
    chain = ChainOf(call);
    if (!found && chain) found = chain->GetListStrings(list, strings);
  } else if ((chain = ChainOf(call)) != nullptr) {
    std::vector<uBYTE> bytes;
    found = FitsResourceID(list) && chain->GetResourceOfFile(ref, kStringList, sWORD(list), bytes) &&
            ReadStringList(bytes, strings);
  }
  if (!found) strings.clear();
  if (SetTextArrayParameter(call, 2, strings)) SetOKVariable(call, found);
}

// Array to string list(strings; list id{; file}): the first 32000 strings, each cut to 255
// bytes.
void Command_512(CommandCall& call, sLONG) {
  sWORD ref = -1;
  VResourceChain* chain = nullptr;
  std::vector<VString> strings;
  if (!GetTextArrayParameter(call, 1, strings)) return RaiseCallError(kCmdErrNotAnArray, call);
  const sWORD id = ResourceIDParameter(call, 2);
  if (GetPendingLanguageErrorCode() != 0 || !BeginResourceCommand(call, 3, ref, chain)) return;
  if (strings.size() > size_t(kMaxListStrings)) strings.resize(size_t(kMaxListStrings));
  std::vector<uBYTE> list;
  try {
    list = MakeStringList(strings);
  } catch (const std::bad_alloc&) {
    return ReportResourceError(call, kMsgNoMemory, kErrNoMemory);
  }
  if (WriteResourceData(call, *chain, ref, false, kStringList, id, list.data(), list.size())) SetOKVariable(call, true);
}

// Resource name(type; id{; file}): "" when there is no such resource.
void Command_513(CommandCall& call, sLONG) {
  OsType type = 0;
  sWORD id = 0;
  VString name;
  VLegacyResourceFile* file = ExistingResource(call, 3, type, id);
  if (file) file->GetResourceInfo(type, id, &name, nullptr);
  SetResourceTextResult(call, file != nullptr, name);
}

// Set resource name(type; id; name{; file})
void Command_514(CommandCall& call, sLONG) {
  OsType type = 0;
  sWORD id = 0;
  VString name;
  VLegacyResourceFile* file = ExistingResource(call, 4, type, id, [&] { return GetTextParameter(call, 3, name); });
  // Names are kept as 255 bytes of the Mac character set at most.
  uint8_t pstring[256] = {0};
  VStringToMacString(name, pstring, 256);
  name = MacText(pstring + 1, pstring[0]);
  if (file && ChangeAndWrite(call, *file, kMsgCannotWrite, [&] { return file->SetResourceName(type, id, name); }))
    SetOKVariable(call, true);
}

// Resource properties(type; id{; file}): the resource's attribute bits, 0 when there is none.
void Command_515(CommandCall& call, sLONG) {
  OsType type = 0;
  sWORD id = 0;
  uBYTE attributes = 0;
  VLegacyResourceFile* file = ExistingResource(call, 3, type, id);
  if (file) {
    file->GetResourceInfo(type, id, nullptr, &attributes);
    SetOKVariable(call, true);
  }
  if (GetPendingLanguageErrorCode() == 0) SetLongResult(call, attributes);
}

// Set resource properties(type; id; attributes{; file})
void Command_516(CommandCall& call, sLONG) {
  OsType type = 0;
  sWORD id = 0;
  sLONG attributes = 0;
  VLegacyResourceFile* file = ExistingResource(call, 4, type, id, [&] {
    attributes = GetLongParameter(call, 3);
    return true;
  });
  if (file && ChangeAndWrite(call, *file, kMsgCannotWrite,
                             [&] { return file->SetResourceAttributes(type, id, uBYTE(attributes)); }))
    SetOKVariable(call, true);
}

// Get icon resource(id; picture{; file}): the stored icon of the id, else the colour icon drawn
// as a picture.
void Command_517(CommandCall& call, sLONG) { GetResourcePicture(call, kStoredIcon, LoadColorIconResourcePicture); }
