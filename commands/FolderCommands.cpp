// Volumes, folders and paths: listing volumes, folders and documents, creating and deleting
// folders, testing paths, choosing a folder, showing an item in the file manager, shortcuts
// (symbolic links here), paths to and from URLs, and the program's and the system's folders.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/CommunicationChannel.h"
#include "commands/DatabaseParameters.h"
#include "commands/DocumentParameters.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/VQzFileManager.h"
#include "platform/fenestra/VFileBrowser.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VFolder.h"
#include "platform/fundus/VURLText.h"
#include "platform/fundus/VVolumes.h"
#include "platform/win32/KnownFolders.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/QzFileDialog.h"
#include "runtime/StandardFolder.h"
#include "runtime/VQzLegacyGlobals.h"
#include "runtime/YieldHook.h"

using namespace nexa;

namespace {

enum : sLONG { kListRecursive = 1, kListFullPaths = 2, kListPosix = 4, kListNoHidden = 8 };
constexpr sWORD kErrNoSuchVolume = -35;

// Appends the documents of `current` (and, with the option, of every folder below it, depth
// first) to the list; false when a folder could not be read.
bool AppendFolderDocuments(const VFilePath& top, const VFilePath& current, sLONG options, std::vector<VString>& out) {
  std::vector<VFilePath> files, folders;
  if (VFolder(current).GetContents(&files, &folders, (options & kListNoHidden) == 0) != nexa::VE_OK) return false;
  for (const VFilePath& file : files) {
    if (options & kListFullPaths) {
      out.push_back(file.GetPath());
    } else if (current == top) {
      out.push_back(GetPathName(file));
    } else {
      VString relative;
      file.GetRelativePath(top, relative);
      // The separator in front says that the name lies below the listed folder.
      if ((options & kListPosix) == 0) relative.Insert(VString("/"), 1);
      out.push_back(relative);
    }
  }
  if ((options & kListRecursive) == 0) return true;
  for (const VFilePath& folder : folders) {
    // A link to a folder is listed as a document would be, never followed: it could loop.
    struct stat st;
    if (::lstat(folder.ToFile().GetPosixPathUTF8().c_str(), &st) == 0 && S_ISLNK(st.st_mode)) continue;
    if (!AppendFolderDocuments(top, folder, options, out)) return false;
    YieldToOtherProcesses();
  }
  return true;
}

VString WithTrailingSlash(const std::string& path) {
  if (path.empty()) return VString();
  std::string text = path.back() == '/' ? path : path + "/";
  return VString(text.c_str());
}

// What a symbolic link leads to, as a full path (a folder path for a folder); empty when the
// path is not a link.
VFilePath ReadLink(const VFilePath& link) {
  std::string path = link.ToFile().GetPosixPathUTF8();
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return VFilePath();
  std::error_code ec;
  std::filesystem::path target = std::filesystem::read_symlink(path, ec);
  if (ec) return VFilePath();
  if (target.is_relative()) target = std::filesystem::path(path).parent_path() / target;
  VFilePath result(VString(target.lexically_normal().string().c_str()));
  if (VFolder(result).Exists()) result = result.ToFolder();
  return result;
}

// Percent-encoding of what is not a letter, a digit or one of "-._~/".
VString EncodeURLPath(const VString& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text.ToUTF8()) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return VString(out.c_str());
}

}  // namespace

void Command_471(CommandCall& call, sLONG) {
  std::vector<VFilePath> roots;
  nexa::GetVolumeRoots(roots);
  std::vector<VString> names;
  for (const VFilePath& root : roots) names.push_back(root.GetPath());
  SetTextArrayParameter(call, 1, names);
}

void Command_472(CommandCall& call, sLONG) {
  VString volume;
  GetTextParameter(call, 1, volume);
  if (GetPendingLanguageErrorCode() != 0) return;
  std::vector<VFilePath> roots;
  nexa::GetVolumeRoots(roots);
  VFilePath wanted = VFilePath(NormalizePathText(volume)).ToFolder();
  bool known = false;
  for (const VFilePath& root : roots) known = known || (!volume.IsEmpty() && root == wanted);
  sLONG8 size = 0, available = 0;
  VError err = known ? nexa::GetVolumeSpace(wanted, &size, &available) : nexa::VE_FOLDER_NOT_FOUND;
  if (err != nexa::VE_OK) {
    RaiseFileError(call, kFileMsgMissing, kErrNoSuchVolume, volume);
    size = available = 0;
  }
  bool ok = err == nexa::VE_OK;
  SetRealParameter(call, 2, double(size));
  SetRealParameter(call, 3, double(size - available));
  SetRealParameter(call, 4, double(available));
  SetOKVariable(call, ok);
}

void Command_473(CommandCall& call, sLONG) {
  VRefPtr<VFolder> folder;
  if (!GetFolderParameter(call, 1, true, folder)) {
    SetOKVariable(call, false);
    return;
  }
  std::vector<VFilePath> folders;
  folder->GetContents(nullptr, &folders, true);
  std::vector<VString> names;
  for (const VFilePath& path : folders) names.push_back(GetPathName(path));
  SetOKVariable(call, SetTextArrayParameter(call, 2, names));
}

void Command_474(CommandCall& call, sLONG) {
  sLONG options = call.parameterCount >= 3 ? GetLongParameter(call, 3) : 0;
  VRefPtr<VFolder> folder;
  if (GetPendingLanguageErrorCode() != 0 || !GetFolderParameter(call, 1, true, folder)) {
    SetOKVariable(call, false);
    return;
  }
  std::vector<VString> documents;
  AppendFolderDocuments(folder->GetPath(), folder->GetPath(), options, documents);
  SetOKVariable(call, SetTextArrayParameter(call, 2, documents));
}

void Command_475(CommandCall& call, sLONG) {
  VString text;
  GetTextParameter(call, 1, text);
  bool all = IsStarParameter(call, call.parameterCount) && call.parameterCount >= 2;
  if (GetPendingLanguageErrorCode() != 0) return;
  VFilePath path;
  bool valid = ResolvePath(call, text, path);
  VString name = GetPathName(path);
  if (!valid || name.IsEmpty()) {
    RaiseFileError(call, kFileMsgCreateFolder, kFileErrBadName, text);
    SetOKVariable(call, false);
    return;
  }
  VFolder folder(path.ToFolder());
  VError err;
  if (all)
    err = folder.CreateRecursive();
  else
    err = folder.Exists() ? nexa::VE_FILE_ALREADY_EXISTS : folder.Create();
  if (err != nexa::VE_OK) RaiseFileError(call, kFileMsgCreateFolder, FileErrorCode(err), text);
  SetOKVariable(call, err == nexa::VE_OK);
}

void Command_476(CommandCall& call, sLONG) {
  VString text;
  GetTextParameter(call, 1, text);
  if (GetPendingLanguageErrorCode() != 0) return;
  VFilePath path;
  sLONG answer = kFileErrNotFound;
  if (ResolvePath(call, text, path)) {
    if (VFolder(path.ToFolder()).Exists())
      answer = 0;
    else if (path.IsFile() && VFile(path).Exists())
      answer = 1;
  }
  SetLongResult(call, answer);
}

void Command_693(CommandCall& call, sLONG) {
  VRefPtr<VFolder> folder;
  if (!GetFolderParameter(call, 1, true, folder)) {
    SetOKVariable(call, false);
    return;
  }
  VError err = folder->Delete(false);
  if (err != nexa::VE_OK) RaiseFileError(call, kFileMsgCopyOrDelete, FileErrorCode(err), folder->GetPath().GetPath());
  SetOKVariable(call, err == nexa::VE_OK);
}

void Command_670(CommandCall& call, sLONG) {
  VString prompt;
  GetTextParameter(call, 1, prompt);
  VQzFileManager* manager = GetCallFileManager(call);
  sLONG number = 0;
  VFilePath start;
  bool given = call.parameterCount >= 2;
  if (given) {
    if (IsNumericValueType(GetParameterType(call, 2))) {
      number = GetLongParameter(call, 2);
      VFilePath remembered;
      if (number != 0 && manager && manager->HasRememberedPath(number, remembered)) start = remembered.ToFolder();
    } else {
      VString text;
      GetTextParameter(call, 2, text);
      if (!text.IsEmpty()) ResolvePath(call, text, start);
      if (!start.IsEmpty()) start = start.ToFolder();
    }
  }
  if (GetPendingLanguageErrorCode() != 0) return;
  if (given && start.IsEmpty() && number <= 0) {
    std::string documents = win32::GetShellFolderPath(win32::CSIDL_PERSONAL);
    if (!documents.empty()) {
      start = VFilePath(VString(documents.c_str())).ToFolder();
      VFolder(start).CreateRecursive();
    }
  }
  VFilePath chosen;
  bool ok = ShowFolderDialog(start, prompt, chosen, 0);
  if (ok && number != 0 && manager) manager->SetRememberedPath(number, chosen);
  SetTextResult(call, ok ? chosen.GetPath() : VString());
  SetOKVariable(call, ok);
}

void Command_922(CommandCall& call, sLONG) {
  VString text;
  GetTextParameter(call, 1, text);
  if (GetPendingLanguageErrorCode() != 0) return;
  VRefPtr<VFile> file;
  VRefPtr<VFolder> folder;
  bool ok = false;
  if (ResolveFileOrFolder(call, text, file, folder)) {
    if (file) {
      ok = nexa::VFileBrowser::RevealInFinder(file->GetPath());
    } else {
      if (IsStarParameter(call, 2)) {
        // Its contents: the first folder inside, else the first document, else the folder itself.
        std::vector<VFilePath> files, folders;
        folder->GetContents(&files, &folders, false);
        if (!folders.empty())
          ok = nexa::VFileBrowser::RevealInFinder(folders.front());
        else if (!files.empty())
          ok = nexa::VFileBrowser::RevealInFinder(files.front());
        if (!ok) ok = nexa::VFileBrowser::OpenFolder(folder->GetPath());
      }
      if (!ok) ok = nexa::VFileBrowser::RevealInFinder(folder->GetPath());
    }
  }
  SetOKVariable(call, ok);
}

void Command_694(CommandCall& call, sLONG) {
  VString targetText, shortcutText;
  GetTextParameter(call, 1, targetText);
  GetTextParameter(call, 2, shortcutText);
  if (GetPendingLanguageErrorCode() != 0) return;
  VFilePath shortcut;
  VRefPtr<VFile> file;
  VRefPtr<VFolder> folder;
  bool ok = false;
  if (ResolvePath(call, shortcutText, shortcut) && shortcut.IsFile() &&
      ResolveFileOrFolder(call, targetText, file, folder)) {
    std::string link = shortcut.GetPosixPathUTF8();
    std::string target = file ? file->GetPath().GetPosixPathUTF8() : folder->GetPath().ToFile().GetPosixPathUTF8();
    // An older link of that name gives way; any other item stays.
    struct stat st;
    if (::lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(link.c_str());
    ok = ::symlink(target.c_str(), link.c_str()) == 0;
  }
  SetOKVariable(call, ok);
}

void Command_695(CommandCall& call, sLONG) {
  VString shortcutText;
  GetTextParameter(call, 1, shortcutText);
  if (GetPendingLanguageErrorCode() != 0) return;
  if (!SetTextParameter(call, 2, shortcutText)) return;
  VFilePath shortcut, target;
  if (ResolvePath(call, shortcutText, shortcut)) {
    target = ReadLink(shortcut);
    // A name given the Windows extension of shortcuts.
    if (target.IsEmpty() && shortcut.IsFile() && !shortcut.MatchExtension(VString("lnk"))) {
      VFilePath withExtension = shortcut;
      VString name = GetPathName(shortcut);
      name.AppendString(VString(".lnk"));
      if (withExtension.SetFileName(name)) target = ReadLink(withExtension);
    }
  }
  if (!target.IsEmpty()) SetTextParameter(call, 2, target.GetPath());
  SetOKVariable(call, !target.IsEmpty());
}

void Command_1106(CommandCall& call, sLONG) {
  VString text;
  GetTextParameter(call, 1, text);
  bool encode = IsStarParameter(call, 2);
  if (GetPendingLanguageErrorCode() != 0) return;
  VFilePath path;
  VString url;
  if (ResolvePath(call, text, path)) {
    url = VString("file://");
    url.AppendString(encode ? EncodeURLPath(path.GetPath()) : path.GetPath());
  }
  SetTextResult(call, url);
}

void Command_1107(CommandCall& call, sLONG) {
  VString text;
  GetTextParameter(call, 1, text);
  bool decode = IsStarParameter(call, 2);
  if (GetPendingLanguageErrorCode() != 0) return;
  VString url = decode ? nexa::DecodeURLText(text) : text;
  VString path = url;
  std::string head = url.ToUTF8().substr(0, 7);
  for (char& c : head) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (head == "file://") {
    path = url.GetSubString(8, url.GetLength() - 7);
    // "file://localhost/..." names this machine too.
    if (path.BeginsWith(VString("localhost/"))) path.Remove(1, 9);
  }
  SetTextResult(call, path);
}

void Command_485(CommandCall& call, sLONG) {
  sLONG kind = call.parameterCount >= 1 && !IsStarParameter(call, 1) ? GetLongParameter(call, 1) : 0;
  bool host = IsStarParameter(call, call.parameterCount) && call.parameterCount >= 1;
  if (GetPendingLanguageErrorCode() != 0) return;
  VQzDatabase* database = GetCallDatabase(call);
  if (host && database) database = database->GetHostDatabase() ? database->GetHostDatabase() : database;
  std::filesystem::path folder = GetStandardFolder(kind, true, database);
  VString path = WithTrailingSlash(folder.string());
  SetTextResult(call, path);
  SetOKVariable(call, !path.IsEmpty());
}

void Command_487(CommandCall& call, sLONG) {
  sLONG kind = call.parameterCount >= 1 ? GetLongParameter(call, 1) : 0;
  if (GetPendingLanguageErrorCode() != 0) return;
  std::string path;
  switch (kind) {
    case 0: path = win32::GetShellFolderPath(win32::CSIDL_WINDOWS); break;
    case 1: path = win32::GetShellFolderPath(win32::CSIDL_FONTS); break;
    case 2: path = win32::GetShellFolderPath(win32::CSIDL_COMMON_APPDATA); break;
    case 3:
      // The user's profile is the home folder.
      if (const char* home = std::getenv("HOME"); home && home[0] == '/') path = home;
      break;
    case 4: path = win32::GetShellFolderPath(win32::CSIDL_COMMON_STARTUP); break;
    case 5: path = win32::GetShellFolderPath(win32::CSIDL_STARTUP); break;
    case 8: path = win32::GetShellFolderPath(win32::CSIDL_COMMON_STARTMENU); break;
    case 9: path = win32::GetShellFolderPath(win32::CSIDL_STARTMENU); break;
    case 13: path = win32::GetShellFolderPath(win32::CSIDL_SYSTEM); break;
    case 14: path = win32::GetShellFolderPath(win32::CSIDL_FAVORITES); break;
    case 15: path = win32::GetShellFolderPath(win32::CSIDL_DESKTOPDIRECTORY); break;
    case 16: path = win32::GetShellFolderPath(win32::CSIDL_PROGRAM_FILESX86); break;
    case 17: path = win32::GetShellFolderPath(win32::CSIDL_PERSONAL); break;
    default: break;
  }
  SetTextResult(call, WithTrailingSlash(path));
}
