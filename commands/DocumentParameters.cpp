#include "commands/DocumentParameters.h"

#include <cstdint>
#include <cstring>
#include <filesystem>

#include "language/interpreter/CommandParameters.h"
#include "commands/CommunicationChannel.h"
#include "commands/DatabaseParameters.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/VQzFileManager.h"
#include "language/interpreter/calcblock.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VFolder.h"
#include "runtime/QzErrorCodeTexts.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/StandardFolder.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

constexpr sLONG kStructureFolderKind = 43;

}  // namespace

VString NormalizePathText(const VString& text) {
  VString out = text;
  nexa::UniChar* p = out.GetCPointerForWrite(out.GetLength());
  for (sLONG i = 0; i < out.GetLength(); ++i)
    if (p[i] == u'\\') p[i] = u'/';
  out.Validate(text.GetLength());
  return out;
}

// A text that starts with one backslash is relative to the database folder, as it was where
// full paths start with a drive; only "/" starts a full path.
bool IsRelativePath(const VString& text) { return text.IsEmpty() || text[0] != u'/'; }

VString GetPathName(const nexa::VFilePath& path) {
  VString name;
  path.GetName(name);
  return name;
}

nexa::VFilePath GetDatabaseFolderPath(const CommandCall& call) {
  std::filesystem::path folder = GetStandardFolder(kStructureFolderKind, false, GetCallDatabase(call));
  if (folder.empty()) return nexa::VFilePath();
  return nexa::VFilePath(VString(folder.string().c_str())).ToFolder();
}

bool ResolvePath(const CommandCall& call, const VString& text, nexa::VFilePath& out) {
  out = nexa::VFilePath();
  bool relative = IsRelativePath(text);
  VString normal = NormalizePathText(text);
  if (normal.IsEmpty()) return false;
  if (relative) {
    while (!normal.IsEmpty() && normal[0] == u'/') normal.Remove(1, 1);
    nexa::VFilePath base = GetDatabaseFolderPath(call);
    if (base.IsEmpty()) return false;
    VString full = base.GetPath();
    full.AppendString(normal);
    normal = full;
  }
  out.FromFullPath(normal);
  return !out.IsEmpty();
}

bool ResolveFileOrFolder(const CommandCall& call, const VString& text, nexa::VRefPtr<nexa::VFile>& outFile,
                         nexa::VRefPtr<nexa::VFolder>& outFolder) {
  outFile = nullptr;
  outFolder = nullptr;
  nexa::VFilePath path;
  if (!ResolvePath(call, text, path)) return false;
  auto folder = nexa::VRefPtr<nexa::VFolder>::Adopt(new nexa::VFolder(path.ToFolder()));
  if (folder->Exists()) {
    outFolder = folder;
    return true;
  }
  if (path.IsFile()) {
    auto file = nexa::VRefPtr<nexa::VFile>::Adopt(new nexa::VFile(path));
    if (file->Exists()) {
      outFile = file;
      return true;
    }
  }
  return false;
}

bool GetFileParameter(const CommandCall& call, sLONG n, bool mustExist, nexa::VRefPtr<nexa::VFile>& out) {
  out = nullptr;
  VString text;
  if (!GetTextParameter(call, n, text)) return false;
  nexa::VFilePath path;
  if (ResolvePath(call, text, path) && path.IsFile()) {
    out = nexa::VRefPtr<nexa::VFile>::Adopt(new nexa::VFile(path));
    if (!out->Exists() && text.GetLength() > 1 && text[text.GetLength() - 1] == u'.') {
      nexa::VFilePath shorter;
      if (ResolvePath(call, text.GetSubString(1, text.GetLength() - 1), shorter) && shorter.IsFile()) {
        auto file = nexa::VRefPtr<nexa::VFile>::Adopt(new nexa::VFile(shorter));
        if (file->Exists()) out = file;
      }
    }
  }
  if (mustExist && (!out || !out->Exists())) {
    RaiseFileError(call, kFileMsgMissing, kFileErrNotFound, text);
    out = nullptr;
    return false;
  }
  return out != nullptr;
}

bool GetFolderParameter(const CommandCall& call, sLONG n, bool mustExist, nexa::VRefPtr<nexa::VFolder>& out) {
  out = nullptr;
  VString text;
  if (!GetTextParameter(call, n, text)) return false;
  nexa::VFilePath path;
  if (ResolvePath(call, text, path)) out = nexa::VRefPtr<nexa::VFolder>::Adopt(new nexa::VFolder(path.ToFolder()));
  if (mustExist && (!out || !out->Exists())) {
    RaiseFileError(call, kFileMsgMissing, kFileErrNotFound, text);
    out = nullptr;
    return false;
  }
  return out != nullptr;
}

nexa::CharSet GetCharSetParameter(const CommandCall& call, sLONG n) {
  nexa::VTextConverters* converters = nexa::VTextConverters::Get();
  if (IsTextValueType(GetParameterType(call, n))) {
    VString name;
    GetTextParameter(call, n, name);
    return converters->GetCharSetFromName(name);
  }
  sLONG number = GetLongParameter(call, n);
  nexa::CharSet byMIB = converters->GetCharSetFromMIBEnum(number);
  if (byMIB != nexa::VTC_UNKNOWN) return byMIB;
  // One of the toolbox's own numbers that has a MIB enum.
  sLONG mib = converters->GetMIBEnumFromCharSet(nexa::CharSet(number));
  if (mib > 0) {
    nexa::CharSet set = converters->GetCharSetFromMIBEnum(mib);
    if (set != nexa::VTC_UNKNOWN) return set;
  }
  return nexa::CharSet(number);
}

ELineEnding GetLineEndingParameter(const CommandCall& call, sLONG n) {
  switch (GetLongParameter(call, n)) {
    case 1: return kLineEndingNative;
    case 2: return kLineEndingCRLF;
    case 3: return kLineEndingCR;
    case 4: return kLineEndingLF;
    default: return kLineEndingUnchanged;
  }
}

namespace {

// Whether the text holds the character: four at a time, as texts of documents run long.
bool HoldsLineCharacter(std::u16string_view text, char16_t wanted) {
  const char16_t* p = text.data();
  size_t n = text.size(), i = 0;
  const uint64_t lanes = 0x0001000100010001ULL * wanted;
  for (; i + 4 <= n; i += 4) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    const uint64_t x = word ^ lanes;
    if ((x - 0x0001000100010001ULL) & ~x & 0x8000800080008000ULL) return true;
  }
  for (; i < n; ++i)
    if (p[i] == wanted) return true;
  return false;
}

}  // namespace

void ConvertLineEndings(VString& text, ELineEnding ending) {
  if (ending == kLineEndingUnchanged) return;
  std::u16string_view breakText = ending == kLineEndingCR ? u"\r" : ending == kLineEndingCRLF ? u"\r\n" : u"\n";
  std::u16string_view in = text.View();
  // Nothing to do when every break already is the one asked for.
  if (breakText == u"\n" ? !HoldsLineCharacter(in, u'\r') : breakText == u"\r" && !HoldsLineCharacter(in, u'\n'))
    return;
  size_t next = in.find_first_of(u"\r\n");
  if (next == std::u16string_view::npos) return;
  std::u16string out;
  out.reserve(in.size() + (breakText.size() > 1 ? in.size() / 32 : 0));
  size_t start = 0;
  while (next != std::u16string_view::npos) {
    out.append(in.substr(start, next - start));
    out.append(breakText);
    start = next + (in[next] == u'\r' && next + 1 < in.size() && in[next + 1] == u'\n' ? 2 : 1);
    next = in.find_first_of(u"\r\n", start);
  }
  out.append(in.substr(start));
  text = VString(std::u16string_view(out));
}

void SetDocumentRefResult(CommandCall& call, sLONG reference) { SetTimeResult(call, reference); }

nexa::VFileDesc* GetDocumentOfReference(const CommandCall& call, sLONG reference) {
  VQzFileManager* manager = GetCallFileManager(call);
  return manager ? manager->GetFileDesc(reference) : nullptr;
}

void RaiseFileError(const CommandCall& call, sLONG message, sWORD code, const VString& path) {
  ReportFileError(call.block, message, code, path);
  sWORD checked = call.block ? call.block->CheckPushedError() : 0;
  SetPendingLanguageErrorCode(checked ? checked : code);
}

sWORD FileErrorCode(nexa::VError error, sWORD fallback) {
  if (error == nexa::VE_OK) return 0;
  if (sWORD code = ToolboxErrorToMacError(error)) return code;
  if (error == nexa::VE_FILE_ALREADY_EXISTS) return kFileErrDuplicate;
  if (error == nexa::VE_FILE_BAD_NAME) return kFileErrBadName;
  if (error == nexa::VE_FOLDER_NOT_EMPTY) return kFileErrBusy;
  return fallback;
}
