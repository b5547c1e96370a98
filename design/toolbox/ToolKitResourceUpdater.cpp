#include "design/toolbox/ToolKitResourceUpdater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>

#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/deploy/FolderSync.h"
#include "design/deploy/ResourceFolderNotifications.h"
#include "design/deploy/ResourceFolderSettings.h"
#include "lists/VTree.h"
#include "lists/VTreeWalks.h"
#include "network/protocol/QzServerFileTransfer.h"
#include "network/transport/VQzRemoteClient.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VProgressManager.h"
#include "platform/fundus/VTask.h"
#include "platform/tagwork/VPreferences.h"
#include "platform/fundus/VValueBag.h"
#include "platform/fenestra/VScrap.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/fundus_ipc/VProcessLauncher.h"
#include "runtime/QzRuntimeErrorDialog.h"
#include "runtime/QzStringLists.h"
#include "runtime/StandardFolder.h"
#include "ui/dialogs/VFormObject_Chooser.h"
#include "ui/dialogs/VQzDialog.h"
#include "forms/objects/VFormObject.h"
#include "forms/saisierec.h"
#include "platform/fenestra/VEvent.h"
#include "language/interpreter/CommandCall.h"
#include "language/interpreter/CommandParameters.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"

using namespace nexa;
namespace fs = std::filesystem;

const char* const kResourceScrapUUID = "com.qz.private.resourceupdateur_uuid";
const char* const kResourceScrapFolderID = "com.qz.private.resourceupdateur_folder_id";
const char* const kResourceScrapFileSelection = "com.qz.private.resourceupdateur_file_selection";
const char* const kResourceScrapURIList = "text/uri-list";

namespace {

// The Resources folder's server kind, and the client's folder kind of it.
constexpr sLONG kResServerKind = 36;
constexpr sLONG kResFolderKind = 40;

const VString kResPath("path"), kResFiles("files"), kResParid("parid"), kResLastModif("lastmodif"), kResDesc("desc"),
    kResSize("size"), kResThumbDirty("thumbdirty"), kResIsPict("ispict"), kResFileIco("fileico");

ToolKitResourceUpdater* gResourcesPage = nullptr;
ResourceServerLinkProvider gServerLinkProvider;
int gClientOverride = -1;

VString ResText(const fs::path& path) { return VString(path.string().c_str()); }
fs::path ResPathOf(const VString& text) { return fs::path(text.ToUTF8()); }

bool ResSameName(const VString& a, const VString& b) { return a.CompareTo(b, false) == CR_EQUAL; }

VString ResItemPath(const VTreeItem* item) {
  VString path;
  if (item) item->GetTextProperty(kResPath, path);
  return path;
}

// The file's description: what the desktop calls its kind.
VString ResFileKindDescription(const fs::path& file) {
  const std::string mime = GetResourceMimeType(file);
  return mime == "application/octet-stream" ? VString() : VString(mime.c_str());
}

// --- a copy written beside its destination, renamed over it when whole ---

class ResourceTempFile {
 public:
  explicit ResourceTempFile(const fs::path& destination) : fDestination(destination) {
    std::string pattern = (destination.parent_path() / ("." + destination.filename().string() + ".copy-XXXXXX")).string();
    fFD = ::mkstemp(pattern.data());
    if (fFD >= 0) fPath = pattern;
  }
  ~ResourceTempFile() {
    if (fFD >= 0) ::close(fFD);
    if (!fPath.empty()) ::unlink(fPath.c_str());
  }
  ResourceTempFile(const ResourceTempFile&) = delete;
  ResourceTempFile& operator=(const ResourceTempFile&) = delete;
  bool IsOpen() const { return fFD >= 0; }
  bool Write(const char* data, size_t size) {
    while (size > 0) {
      const ssize_t n = ::write(fFD, data, size);
      if (n <= 0) return false;
      data += n;
      size -= size_t(n);
    }
    return true;
  }
  // Whole on the disk, then in place; the mode given (0: a new file's, 0666 less the umask, where
  // the temporary file alone would be the owner's only).
  bool Commit(mode_t mode) {
    if (mode == 0) mode = 0666 & ~GetProcessUmask();
    ::fchmod(fFD, mode);
    if (::fsync(fFD) != 0 || ::close(fFD) != 0) {
      fFD = -1;
      return false;
    }
    fFD = -1;
    if (::rename(fPath.c_str(), fDestination.c_str()) != 0) return false;
    fPath.clear();
    return true;
  }
  const std::string& GetPath() const { return fPath; }

 private:
  fs::path fDestination;
  std::string fPath;
  int fFD = -1;
};

// The copy's destination checked and its folders made: 0 or the error.
VError ResPrepareDestination(const fs::path& folder, const fs::path& relative, fs::path& outTarget) {
  if (relative.is_absolute() || !IsValidResourceRelativePath(relative.generic_string())) return kResourceBadName;
  outTarget = folder / relative;
  std::error_code ec;
  if (fs::is_directory(outTarget, ec)) return kResourceFolderInTheWay;
  fs::create_directories(outTarget.parent_path(), ec);
  if (ec) return kResourceLocalFailure;
  return VE_OK;
}

// The chunked copy of a stream into the destination: the chunks through one buffer, the
// position told after each, a yield after each.
template <class ReadChunk>
VError ResCopyChunks(const fs::path& target, sLONG8 size, const VString& title, IResourceCopyProgress* progress,
                  mode_t mode, ReadChunk read, ResourceTempFile*& outTemp, std::unique_ptr<ResourceTempFile>& holder) {
  holder = std::make_unique<ResourceTempFile>(target);
  outTemp = holder.get();
  if (!holder->IsOpen()) return kResourceLocalFailure;
  std::vector<char> buffer(kResourceCopyChunk);
  if (progress) progress->BeginSession(size, title);
  VError err = VE_OK;
  sLONG8 remaining = size, position = 0;
  while (remaining > 0 && err == VE_OK) {
    const size_t want = size_t(std::min<sLONG8>(remaining, sLONG8(kResourceCopyChunk)));
    const size_t got = read(buffer.data(), want);
    if (got == 0) {
      err = kResourceLocalFailure;
      break;
    }
    remaining -= sLONG8(got);
    position += sLONG8(got);
    if (progress && !progress->Progress(position)) {
      err = kResourceCancelled;
      break;
    }
    if (!holder->Write(buffer.data(), got)) err = kResourceLocalFailure;
    VTask::Yield();
  }
  if (progress) progress->EndSession();
  if (err == VE_OK && !holder->Commit(mode)) err = kResourceLocalFailure;
  return err;
}

VString ResCopyTitle(const VString& name) {
  VString title("Copying ");
  title.AppendString(name);
  title.AppendString(VString(" {curValue} / {maxValue}"));
  return title;
}

// The relative path of a URL form ("Images/Icons", "%20" escapes) as a path; false when it would
// leave the folder.
bool ResRelativeFromURL(const std::string& url, fs::path& out) {
  std::string text;
  for (size_t i = 0; i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size() && std::isxdigit(uint8_t(url[i + 1])) && std::isxdigit(uint8_t(url[i + 2]))) {
      text.push_back(char(std::stoi(url.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      text.push_back(url[i]);
    }
  }
  while (!text.empty() && text.back() == '/') text.pop_back();
  out = fs::path(text);
  return text.empty() || IsValidResourceRelativePath(text);
}

fs::path ResResourcesFolderOf(VQzDatabase* database, bool create) {
  return database ? GetStandardFolder(kResFolderKind, create, database) : fs::path();
}

bool ResIsClientDatabase(VQzDatabase* database) {
  if (gClientOverride != -1) return gClientOverride != 0;
  return database && database->IsClientOfServer();
}

ResourceServerLink ResCurrentServerLink() {
  if (gServerLinkProvider) return gServerLinkProvider();
  // Else the connection of the database's Resources loop.
  VResourceFolderClient* loop = VResourceFolderClient::Get(VQzDatabase::GetCurrentDatabase());
  VQzRemoteClient* client = loop ? loop->GetConnection() : nullptr;
  return ResourceServerLink{client, client ? client->GetProcessConnection() : nullptr};
}

// A file of the Resources folder uploaded to the server's copy (kind 36) under its relative path.
VError ResUploadBytesToServer(const std::vector<char>& bytes, const fs::path& relative) {
  const ResourceServerLink link = ResCurrentServerLink();
  if (!link.database || !link.connection) return kResourceLocalFailure;
  return UploadServerFile(link.database, link.connection, kResServerKind, VString(relative.generic_string().c_str()),
                          bytes.data(), bytes.size());
}

VError ResUploadToServer(const fs::path& source, const fs::path& relative) {
  if (!ResCurrentServerLink().connection) return kResourceLocalFailure;
  std::ifstream in(source, std::ios::binary);
  if (!in) return kResourceFileMissing;
  return ResUploadBytesToServer(std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                                relative);
}

std::string ResHexEscape(unsigned char c) {
  static const char* const kDigits = "0123456789ABCDEF";
  return std::string{'%', kDigits[c >> 4], kDigits[c & 15]};
}

void ResReportText(const std::string& what, VError error) {
  std::cerr << "qzdeskrun: Resources: " << what << " (error " << ErrorCode(error) << ")\n";
}

// A failure of the Files page as the runtime error dialog shows it.
class ResourcePageError final : public VErrorBase {
 public:
  ResourcePageError(VError error, const std::string& what) : VErrorBase(error), fWhat(what) {}
  void GetErrorDescription(VString& out) const override { out = VString(("Resources: " + fWhat).c_str()); }
  void GetActionDescription(VString& out) const override { out = VString("A change on the Files page of the toolbox"); }

 private:
  std::string fWhat;
};

// The bytes of a file, whole; false when it does not read.
bool ResReadWhole(const fs::path& file, std::vector<uint8_t>& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

// --- properties ----------------------------------------------------------------------------------------

bool GetBooleanProperty(const VTreeCustomData& holder, const VString& name, bool& out) {
  out = false;
  const VValueBag* bag = holder.GetProperties();
  return bag && bag->GetBool(name, out);
}

void SetBooleanProperty(VTreeCustomData& holder, const VString& name, bool value) {
  holder.GetOrMakeProperties()->SetBool(name, value);
}

void SetBagStringCreating(VTreeCustomData& holder, const VString& name, const VString& text) {
  holder.GetOrMakeProperties()->SetString(name, text);
}

bool GetLong8Property(const VTreeCustomData& holder, const VString& name, sLONG8& out) {
  out = 0;
  const VValueBag* bag = holder.GetProperties();
  if (!bag || !bag->AttributeExists(name)) return false;
  bag->GetLong8(name, out);
  return true;
}

void SetLong8Property(VTreeCustomData& holder, const VString& name, sLONG8 value) {
  holder.GetOrMakeProperties()->SetLong8(name, value);
}

// --- ResExplorerFile -----------------------------------------------------------------------------------

ResExplorerFile::ResExplorerFile(VTreeItem* fileItem, VTreeItem* folderItem) : fFile(fileItem), fFolder(folderItem) {
  if (fFile) fFile->Retain();
  if (fFolder) fFolder->Retain();
}

ResExplorerFile::ResExplorerFile(const ResExplorerFile& other) : ResExplorerFile(other.fFile, other.fFolder) {}

ResExplorerFile& ResExplorerFile::operator=(const ResExplorerFile& other) {
  if (this == &other) return *this;
  if (other.fFile) other.fFile->Retain();
  if (other.fFolder) other.fFolder->Retain();
  if (fFile) fFile->Release();
  if (fFolder) fFolder->Release();
  fFile = other.fFile;
  fFolder = other.fFolder;
  return *this;
}

ResExplorerFile::~ResExplorerFile() {
  if (fFile) fFile->Release();
  if (fFolder) fFolder->Release();
}

fs::path ResExplorerFile::GetFullPath() const {
  const VString folder = ResItemPath(fFolder);
  if (!fFolder || folder.IsEmpty() || !fFile) return fs::path();
  return ResPathOf(folder) / fFile->GetTextRef().ToUTF8();
}

// --- shown entries and names -------------------------------------------------------------------------------

bool IsShownResourceFile(const fs::path& file) {
  const std::string name = file.filename().string();
  if (name.empty() || name[0] == '.') return false;
  VString text(name.c_str());
  text.ToLowerCase();
  return text != VString("thumbs.db");
}

// The client's cache folder in the Resources folder. Every client's sync refuses a server item of
// that name in any case, so the page never makes one at the top.
constexpr const char* kResCacheName = "Cache";

bool IsShownResourceFolder(const fs::path& folder, bool inResourcesFolder) {
  const std::string name = folder.filename().string();
  if (name.empty() || name[0] == '.') return false;
  return !(inResourcesFolder && !IsAllowedServerItem(VString(name.c_str()), kResCacheName));
}

bool IsValidResourceName(const VString& name) {
  const std::string text = name.ToUTF8();
  if (text.empty() || text == "." || text == "..") return false;
  for (unsigned char c : text)
    if (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7F) return false;
  return true;
}

bool IsValidResourceRelativePath(const std::string& relative) {
  if (relative.empty() || relative[0] == '/' || relative[0] == '\\') return false;
  size_t start = 0;
  while (start <= relative.size()) {
    const size_t slash = relative.find('/', start);
    const std::string part = relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!IsValidResourceName(VString(part.c_str()))) return false;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return true;
}

// --- copies --------------------------------------------------------------------------------------------

VError CopyFileInto(const fs::path& folder, const fs::path& source, const fs::path& relative,
                    IResourceCopyProgress* progress) {
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) return kResourceFileMissing;
  fs::path target;
  if (VError err = ResPrepareDestination(folder, relative, target); err != VE_OK) return err;
  struct stat info {};
  if (::stat(source.c_str(), &info) != 0) return kResourceFileMissing;
  std::ifstream in(source, std::ios::binary);
  if (!in) return kResourceLocalFailure;
  ResourceTempFile* temp = nullptr;
  std::unique_ptr<ResourceTempFile> holder;
  VError err = ResCopyChunks(target, sLONG8(info.st_size), ResCopyTitle(VString(source.filename().string().c_str())), progress,
                          info.st_mode & 07777,
                          [&](char* buffer, size_t want) {
                            in.read(buffer, std::streamsize(want));
                            return size_t(in.gcount());
                          },
                          temp, holder);
  if (err == VE_OK) {
    // The source's times, so that the folder's archive stamps follow the file, not the copy.
    struct timespec times[2] = {info.st_atim, info.st_mtim};
    ::utimensat(AT_FDCWD, target.c_str(), times, 0);
  }
  return err;
}

VError WriteBlobInto(const fs::path& folder, const std::vector<char>& blob, const fs::path& relative,
                     IResourceCopyProgress* progress) {
  fs::path target;
  if (VError err = ResPrepareDestination(folder, relative, target); err != VE_OK) return err;
  size_t at = 0;
  ResourceTempFile* temp = nullptr;
  std::unique_ptr<ResourceTempFile> holder;
  return ResCopyChunks(target, sLONG8(blob.size()), ResCopyTitle(VString(relative.filename().string().c_str())), progress, 0,
                    [&](char* buffer, size_t want) {
                      const size_t n = std::min(want, blob.size() - at);
                      std::memcpy(buffer, blob.data() + at, n);
                      at += n;
                      return n;
                    },
                    temp, holder);
}

VError CheckResourceFile(VQzDatabase* database, const std::string& relativeURL) {
  const fs::path resources = ResResourcesFolderOf(database, false);
  std::error_code ec;
  if (resources.empty() || !fs::is_directory(resources, ec)) return kResourceLocalFailure;
  fs::path relative;
  if (!ResRelativeFromURL(relativeURL, relative) || relative.empty()) return kResourceBadName;
  const fs::path entry = resources / relative;
  if (fs::is_directory(entry, ec)) return kResourceFolderInTheWay;
  return fs::is_regular_file(entry, ec) ? VE_OK : kResourceFileMissing;
}

VError CopyFileIntoResources(VQzDatabase* database, const fs::path& source, const std::string& relativeFolderURL,
                             IResourceCopyProgress* progress) {
  fs::path relativeFolder;
  if (!ResRelativeFromURL(relativeFolderURL, relativeFolder)) return kResourceBadName;
  const fs::path resources = ResResourcesFolderOf(database, true);
  if (resources.empty()) return kResourceLocalFailure;
  const fs::path destination = resources / relativeFolder;
  std::error_code ec;
  if (fs::equivalent(source.parent_path(), destination, ec)) return VE_OK;
  const fs::path relative = relativeFolder / source.filename();
  if (progress) progress->SetMessage(VString("Copying files...."));
  if (ResIsClientDatabase(database)) {
    if (progress) progress->SetMessage(VString("Copying files on server...."));
    if (VError err = ResUploadToServer(source, relative); err != VE_OK) return err;
  }
  return CopyFileInto(resources, source, relative, progress);
}

VError WriteBlobIntoResources(VQzDatabase* database, const std::vector<char>& blob, const VString& name,
                              const std::string& relativeFolderURL, IResourceCopyProgress* progress) {
  fs::path relativeFolder;
  if (!ResRelativeFromURL(relativeFolderURL, relativeFolder) || !IsValidResourceName(name)) return kResourceBadName;
  const fs::path resources = ResResourcesFolderOf(database, true);
  if (resources.empty()) return kResourceLocalFailure;
  const fs::path relative = relativeFolder / name.ToUTF8();
  if (ResIsClientDatabase(database)) {
    // The server's copy first, as for a file: what it refused is not written here either.
    if (progress) progress->SetMessage(VString("Copying files on server...."));
    if (VError err = ResUploadBytesToServer(blob, relative); err != VE_OK) return err;
  }
  if (progress) progress->SetMessage(VString("Copying files...."));
  return WriteBlobInto(resources, blob, relative, progress);
}

void SetResourceServerLinkProvider(ResourceServerLinkProvider provider) { gServerLinkProvider = std::move(provider); }
void SetResourceClientOverride(int isClient) { gClientOverride = isClient; }

// --- URI lists ---------------------------------------------------------------------------------------------

std::string MakeFileURIList(const std::vector<std::string>& paths) {
  std::string out;
  for (const std::string& path : paths) {
    out += "file://";
    for (unsigned char c : path) {
      if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
        out.push_back(char(c));
      else
        out += ResHexEscape(c);
    }
    out += "\r\n";
  }
  return out;
}

std::vector<std::string> ReadFileURIList(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::string rest;
    if (line.rfind("file://localhost/", 0) == 0)
      rest = line.substr(16);
    else if (line.rfind("file:///", 0) == 0)
      rest = line.substr(7);
    else
      continue;
    std::string path;
    bool ok = true;
    for (size_t i = 0; i < rest.size() && ok; ++i) {
      if (rest[i] != '%') {
        // A NUL of the text itself cuts the path as an escaped one does.
        if (rest[i] == 0) ok = false;
        path.push_back(rest[i]);
        continue;
      }
      if (i + 2 >= rest.size() || !std::isxdigit(uint8_t(rest[i + 1])) || !std::isxdigit(uint8_t(rest[i + 2]))) {
        ok = false;
        break;
      }
      const char c = char(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
      // A NUL would cut the path where the system reads it.
      if (c == 0) ok = false;
      path.push_back(c);
      i += 2;
    }
    if (ok) out.push_back(path);
  }
  return out;
}

// --- icons -------------------------------------------------------------------------------------------------

std::string GetResourceMimeType(const fs::path& file) {
  std::string extension = file.extension().string();
  if (extension.size() < 2) return "application/octet-stream";
  for (char& c : extension) c = char(std::tolower(uint8_t(c)));
  // The desktop's shared MIME database: "weight:type:*.ext" lines.
  static std::map<std::string, std::string> types;
  static std::once_flag loaded;
  std::call_once(loaded, [] {
    for (const char* globs : {"/usr/share/mime/globs2", "/usr/share/mime/globs"}) {
      std::ifstream in(globs);
      std::string line;
      while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t colon = line.find(':');
        const size_t second = colon == std::string::npos ? std::string::npos : line.find(':', colon + 1);
        std::string type = line.substr(0, colon), pattern;
        if (second != std::string::npos) {
          type = line.substr(colon + 1, second - colon - 1);
          pattern = line.substr(second + 1);
          if (const size_t more = pattern.find(':'); more != std::string::npos) pattern.resize(more);
        } else if (colon != std::string::npos) {
          pattern = line.substr(colon + 1);
        }
        if (pattern.rfind("*.", 0) != 0 || pattern.find_first_of("*?[", 2) != std::string::npos) continue;
        std::string ext = pattern.substr(1);
        for (char& c : ext) c = char(std::tolower(uint8_t(c)));
        types.emplace(ext, type);  // the first, of the highest weight, stays
      }
      if (!types.empty()) break;
    }
    for (auto [ext, type] : {std::pair<const char*, const char*>{".png", "image/png"}, {".jpg", "image/jpeg"},
                             {".jpeg", "image/jpeg"}, {".gif", "image/gif"}, {".txt", "text/plain"},
                             {".svg", "image/svg+xml"}, {".xml", "application/xml"}, {".html", "text/html"}})
      types.emplace(ext, type);
  });
  auto it = types.find(extension);
  return it == types.end() ? "application/octet-stream" : it->second;
}

void GetFileIconPicture(const fs::path& file, VPicture& out) {
  out.Clear();
  std::string mime = GetResourceMimeType(file);
  std::replace(mime.begin(), mime.end(), '/', '-');
  const std::string generic = mime.substr(0, mime.find('-')) + "-x-generic";
  std::vector<fs::path> candidates;
  for (const char* theme : {"hicolor", "Adwaita", "gnome"})
    for (const char* size : {"32x32", "48x48", "24x24"})
      for (const std::string& name : {mime, generic})
        candidates.push_back(fs::path("/usr/share/icons") / theme / size / "mimetypes" / (name + ".png"));
  // The program's own icon when the desktop has none.
  if (GetDialogDatabase()) {
    const fs::path images = GetStandardFolder(kResFolderKind, false, GetDialogDatabase()) / "Images";
    candidates.push_back(images / "genericFile.png");
  }
  std::error_code ec;
  for (const fs::path& candidate : candidates) {
    std::vector<uint8_t> bytes;
    if (!fs::is_regular_file(candidate, ec) || !ResReadWhole(candidate, bytes)) continue;
    out.FromData(bytes.data(), bytes.size());
    if (!out.IsEmpty()) return;
  }
}

// --- thumbnails --------------------------------------------------------------------------------------------

xResUpdateurChooserItem::xResUpdateurChooserItem(VTreeItem* fileItem, VTreeItem* folderItem, const fs::path& resources)
    : fFile(fileItem, folderItem), fResources(resources), fName(fileItem ? fileItem->GetTextRef() : VString()) {}

void xResUpdateurChooserItem::GetTip(VString& out) const {
  VTreeItem* file = fFile.GetFileItem();
  out.Clear();
  if (!file) return;
  sLONG8 stamp = 0;
  GetLong8Property(*file, kResLastModif, stamp);
  const sLONG bytes = std::max<sLONG>(file->GetLongProperty(kResSize), 1024);
  VString desc, folderText = ResItemPath(fFile.GetFolderItem());
  file->GetTextProperty(kResDesc, desc);
  std::error_code ec;
  const fs::path folder = ResPathOf(folderText);
  if (!fResources.empty() && folder != fResources) folderText = ResText(folder.lexically_relative(fResources));
  out = fName;
  out.AppendString(VString("\n"));
  out.AppendString(folderText);
  out.AppendString(VString("\n"));
  if (!desc.IsEmpty()) {
    out.AppendString(desc);
    out.AppendString(VString("\n"));
  }
  out.AppendLong(bytes / 1024);
  out.AppendString(VString(" KB"));
}

void xResUpdateurChooserItem::BuildPicture(VPicture& out, sLONG width, sLONG height) {
  out.Clear();
  VTreeItem* file = fFile.GetFileItem();
  if (!file) return;
  bool dirty = true;
  if (GetBooleanProperty(*file, kResThumbDirty, dirty) && !dirty) {
    if (const VPicture* icon = file->GetIconPicture()) out = *icon;
    return;
  }
  const fs::path path = fFile.GetFullPath();
  bool fileIcon = true;
  if (!path.empty()) {
    VPictureCodecFactoryRef factory;
    VRefPtr<VPictureCodec> decoder =
        VRefPtr<VPictureCodec>::Adopt(factory->RetainDecoderForExtension(VString(path.extension().string().c_str())));
    std::vector<uint8_t> bytes;
    VPicture source;
    if (decoder && ResReadWhole(path, bytes)) {
      fileIcon = false;
      source.FromData(bytes.data(), bytes.size());
    } else {
      GetFileIconPicture(path, source);
    }
    const bool scale = !fileIcon || source.GetWidth() > width || source.GetHeight() > height;
    if (!source.IsEmpty() && scale) {
      std::unique_ptr<VPicture> thumbnail(source.BuildThumbnail(width, height, 4, false, VColor(255, 255, 255)));
      if (thumbnail) out = *thumbnail;
    } else {
      out = source;
    }
  }
  SetBooleanProperty(*file, kResThumbDirty, false);
  SetBooleanProperty(*file, kResFileIco, fileIcon);
  file->SetIconPicture(&out);
}

bool xResUpdateurChooserItem::InvalidatePicture() {
  if (VTreeItem* file = fFile.GetFileItem()) SetBooleanProperty(*file, kResThumbDirty, true);
  return true;
}

sLONG xResUpdateurChooserItem::Compare(const xResUpdateurChooserItem& other) const {
  const CompareResult r = fName.CompareTo(other.fName, false);
  return r == CR_SMALLER ? -1 : r == CR_BIGGER ? 1 : 0;
}

// --- the page ----------------------------------------------------------------------------------------------

namespace {

const char* const kResArrayNames[8] = {"BAT_RES_File_Names", "BAT_RES_Modification", "BAT_RES_Type",   "BAT_RES_IDs",
                                    "BAT_RES_ParentIDs",  "BAT_RES_SIZE",         "BAT_RES_OCTETS", "BAT_RES_MODIF"};
const uint8_t kResArrayTypes[8] = {VT_ARRAY_UNITEXT, VT_ARRAY_UNITEXT, VT_ARRAY_UNITEXT, VT_ARRAY_LONGINT,
                                VT_ARRAY_LONGINT, VT_ARRAY_UNITEXT, VT_ARRAY_LONGINT, VT_ARRAY_REAL};
enum { kResNames, kResModification, kResType, kResIDs, kResParentIDs, kResSIZE, kResOCTETS, kResMODIF };

// The eight arrays of the list view, bound for the time of one fill.
class ResourceListArrays {
 public:
  explicit ResourceListArrays(VQzDialog* dialog) {
    VDBLanguageContext* context = dialog ? dialog->GetLanguageContext() : nullptr;
    for (int i = 0; i < 8; ++i) {
      if (!context) continue;
      fVariables[i] = VRefPtr<VDataSource>::Adopt(new VDataSource_variable(context, 1, VString(kResArrayNames[i]), 0));
      fArrays[i] = std::make_unique<VDataSource_array>(fVariables[i].Get());
      fArrays[i]->EnsureArrayKind(kResArrayTypes[i], 0);
      fRaw[i] = fArrays[i].get();
    }
  }
  bool IsBound() const { return fRaw[0] != nullptr; }
  VDataSource_array* const* Raw() const { return fRaw; }

 private:
  VRefPtr<VDataSource> fVariables[8];
  std::unique_ptr<VDataSource_array> fArrays[8];
  VDataSource_array* fRaw[8] = {};
};

VString ResDateText(sLONG8 stamp) {
  // Milliseconds since 1970, written as the desktop's date and time.
  const time_t seconds = time_t(stamp / 1000);
  struct tm local {};
  localtime_r(&seconds, &local);
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return VString(text);
}

sLONG8 ResModificationStamp(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return 0;
  return sLONG8(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

void ResRunNameIsValid(void* record) {
  CommandCall& call = *static_cast<CommandCall*>(record);
  sLONG result = 0;
  if (ToolKitResourceUpdater* page = ToolKitResourceUpdater::GetResourcesPage()) {
    const sLONG ref = GetLongParameter(call, 1);
    VString name;
    GetTextParameter(call, 2, name);
    VRefPtr<VTreeItem> folder = VRefPtr<VTreeItem>::Adopt(page->RetainFolderItemByRef(ref));
    if (folder) result = page->FolderHasFileNamed(folder.Get(), name) ? -1 : page->FolderHasSubfolderNamed(folder.Get(), name) ? -2 : 0;
  }
  SetLongResult(call, result);
}

void ResRunUpdateSelectionInfos(void* record) {
  CommandCall& call = *static_cast<CommandCall*>(record);
  ToolKitResourceUpdater* page = ToolKitResourceUpdater::GetResourcesPage();
  sLONG count = 0;
  if (page) page->UpdateSelectionInfo(count);
  SetLongResult(call, page ? 1 : 0);
}

}  // namespace

ToolKitResourceUpdater::ToolKitResourceUpdater() : fPageID(true), fChooserID(true) { gResourcesPage = this; }

ToolKitResourceUpdater::~ToolKitResourceUpdater() {
  fSignalHandler.reset();
  DeleteThumbnails();
  if (fFolderTree) fFolderTree->RemoveAllItems(true, false, true, false, 0);
  if (gResourcesPage == this) gResourcesPage = nullptr;
}

ToolKitResourceUpdater* ToolKitResourceUpdater::GetResourcesPage() { return gResourcesPage; }

ResourceServerLink ToolKitResourceUpdater::ServerLink() const { return ResCurrentServerLink(); }

void ToolKitResourceUpdater::Report(VError error) {
  fLastError = error;
  if (error == VE_OK) return;
  const char* what = error == kResourceBadName            ? "the name holds a separator, is \"..\" or is a path"
                     : error == kResourceFolderInTheWay   ? "a folder is where the file would go"
                     : error == kResourceFileMissing      ? "the file is missing"
                     : error == kResourceBadEntry         ? "the folder cannot be moved there"
                     : error == kResourceCancelled        ? "cancelled"
                                                          : "the change could not be made";
  ResReportText(what, error);
  if (error == kResourceCancelled) return;
  // Shown as the program shows a failure: a page action has no method that could be stopped.
  VTask::GetCurrent()->PushRetainedError(new ResourcePageError(error, what));
  ShowRuntimeErrorDialog(nullptr);
}

VTree* ToolKitResourceUpdater::NewFileList(sLONG folderRef) {
  auto* list = new VTree(GetDialogDatabase());
  list->SetLongProperty(kResParid, folderRef);
  fFileLists.push_back(VRefPtr<VTree>(list));
  return list;
}

VTreeItem* ToolKitResourceUpdater::GetRootItem() const { return fFolderTree ? fFolderTree->GetItemAt(1) : nullptr; }

VTreeItem* ToolKitResourceUpdater::RetainFolderItemByRef(sLONG ref) const {
  return fFolderTree ? RetainItemByRef(fFolderTree.Get(), ref) : nullptr;
}

void ToolKitResourceUpdater::BuildFolderTree() {
  if (fFolderTree)
    fFolderTree->RemoveAllItems(true, false, true, false, 0);
  else
    fFolderTree = VRefPtr<VTree>::Adopt(new VTree(GetDialogDatabase()));
  fFileLists.clear();
  VRefPtr<VTreeItem> root = VRefPtr<VTreeItem>::Adopt(fFolderTree->AddNewItem(VString("Resources"), NextRef(), 0, nullptr, 0));
  if (!fFolderPicture.IsEmpty()) root->SetIconPicture(&fFolderPicture);
  root->SetCollapsed(false);
  std::error_code ec;
  if (fResourcesPath.empty() || !fs::is_directory(fResourcesPath, ec)) return;
  VRefPtr<VTree> files = VRefPtr<VTree>::Adopt(NewFileList(root->GetRef()));
  root->SetLongProperty(kResFiles, files->GetListRef());
  root->SetTextProperty(kResPath, ResText(fResourcesPath));
  FillFileList(fResourcesPath, files.Get(), root->GetRef());
  VRefPtr<VTree> sub = VRefPtr<VTree>::Adopt(root->RetainSubList());
  AddSubfolderItems(fResourcesPath, sub.Get());
}

void ToolKitResourceUpdater::AddSubfolderItems(const fs::path& folder, VTree* subList) {
  std::error_code ec;
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_directory(ec) && !entry.is_symlink(ec)) folders.push_back(entry.path());
  std::sort(folders.begin(), folders.end());
  for (const fs::path& sub : folders) {
    if (!IsShownResourceFolder(sub, folder == fResourcesPath)) continue;
    VRefPtr<VTreeItem> item =
        VRefPtr<VTreeItem>::Adopt(subList->AddNewItem(ResText(sub.filename()), NextRef(), 0, nullptr, 0));
    VRefPtr<VTree> files = VRefPtr<VTree>::Adopt(NewFileList(item->GetRef()));
    if (!fFolderPicture.IsEmpty()) item->SetIconPicture(&fFolderPicture);
    item->SetLongProperty(kResFiles, files->GetListRef());
    item->SetTextProperty(kResPath, ResText(sub));
    if (fs::is_empty(sub, ec)) continue;
    FillFileList(sub, files.Get(), item->GetRef());
    VRefPtr<VTree> children = VRefPtr<VTree>::Adopt(item->RetainSubList());
    AddSubfolderItems(sub, children.Get());
  }
}

void ToolKitResourceUpdater::FillFileList(const fs::path& folder, VTree* list, sLONG folderRef) {
  list->RemoveAllItems(true, false, true, false, 0);
  std::error_code ec;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file(ec)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) AddOrUpdateFileItem(list, folder, VString(name.c_str()), folderRef);
}

void ToolKitResourceUpdater::AddOrUpdateFileItem(VTree* list, const fs::path& folder, const VString& name, sLONG) {
  const fs::path file = folder / name.ToUTF8();
  if (!IsShownResourceFile(file)) return;
  VRefPtr<VTreeItem> item;
  for (sLONG i = 1; i <= list->GetItemCount() && !item; ++i)
    if (ResSameName(list->GetItemAt(i)->GetTextRef(), name)) item = VRefPtr<VTreeItem>(list->GetItemAt(i));
  if (item)
    item->SetText(name);
  else
    item = VRefPtr<VTreeItem>::Adopt(list->AddNewItem(name, NextRef(), 0, nullptr, 0));
  std::error_code ec;
  const uintmax_t size = fs::file_size(file, ec);
  SetLong8Property(*item, kResLastModif, ResModificationStamp(file));
  SetBagStringCreating(*item, kResDesc, ResFileKindDescription(file));
  SetBooleanProperty(*item, kResThumbDirty, true);
  SetBooleanProperty(*item, kResIsPict, true);
  item->SetLongProperty(kResSize, ec ? 0 : sLONG(uint32_t(size)));
}

VTreeItem* ToolKitResourceUpdater::FindOrAddSubfolderItem(VTreeItem* folderItem, const VString& name) {
  if (VTreeItem* found = FindSubfolderItemByName(folderItem, name)) return found;
  VRefPtr<VTree> sub = VRefPtr<VTree>::Adopt(folderItem->RetainSubList());
  if (!sub) return nullptr;
  VTreeItem* child = sub->AddNewItem(name, NextRef(), 0, nullptr, 0);
  if (!fFolderPicture.IsEmpty()) child->SetIconPicture(&fFolderPicture);
  VRefPtr<VTree> files = VRefPtr<VTree>::Adopt(NewFileList(child->GetRef()));
  child->SetLongProperty(kResFiles, files->GetListRef());
  child->SetTextProperty(kResPath, ResText(ResPathOf(ResItemPath(folderItem)) / name.ToUTF8()));
  return child;
}

fs::path ToolKitResourceUpdater::RetainFolderOfItem(const VTreeItem* folderItem) const {
  const VString path = ResItemPath(folderItem);
  std::error_code ec;
  if (path.IsEmpty() || !fs::is_directory(ResPathOf(path), ec)) return fs::path();
  return ResPathOf(path);
}

fs::path ToolKitResourceUpdater::RetainFolderOfFileItem(const VTreeItem* fileItem) const {
  VTree* list = fileItem ? fileItem->GetParentTree() : nullptr;
  if (!list) return fs::path();
  VRefPtr<VTreeItem> folder = VRefPtr<VTreeItem>::Adopt(RetainFolderItemByRef(list->GetLongProperty(kResParid)));
  return folder ? RetainFolderOfItem(folder.Get()) : fs::path();
}

fs::path ToolKitResourceUpdater::NewFileOfFileItem(const VTreeItem* fileItem) const {
  const fs::path folder = RetainFolderOfFileItem(fileItem);
  return folder.empty() ? fs::path() : folder / fileItem->GetTextRef().ToUTF8();
}

VTree* ToolKitResourceUpdater::RetainFileListOfFolderItem(const VTreeItem* folderItem) const {
  const sLONG ref = folderItem ? folderItem->GetLongProperty(kResFiles) : 0;
  return ref ? RetainTreeFromRef(ref, GetDialogDatabase()) : nullptr;
}

VTreeItem* ToolKitResourceUpdater::FindSubfolderItemByName(const VTreeItem* folderItem, const VString& name) const {
  VTree* sub = folderItem ? folderItem->GetSubList() : nullptr;
  for (sLONG i = 1; sub && i <= sub->GetItemCount(); ++i)
    if (ResSameName(sub->GetItemAt(i)->GetTextRef(), name)) return sub->RetainItemAt(i);
  return nullptr;
}

bool ToolKitResourceUpdater::FolderHasFileNamed(const VTreeItem* folderItem, const VString& name) const {
  VRefPtr<VTree> files = VRefPtr<VTree>::Adopt(RetainFileListOfFolderItem(folderItem));
  for (sLONG i = 1; files && i <= files->GetItemCount(); ++i)
    if (ResSameName(files->GetItemAt(i)->GetTextRef(), name)) return true;
  return false;
}

bool ToolKitResourceUpdater::FolderHasSubfolderNamed(const VTreeItem* folderItem, const VString& name) const {
  VRefPtr<VTreeItem> found = VRefPtr<VTreeItem>::Adopt(FindSubfolderItemByName(folderItem, name));
  return found != nullptr;
}

void ToolKitResourceUpdater::RemoveFileItemNamed(VTreeItem* folderItem, const VString& name) {
  VRefPtr<VTree> files = VRefPtr<VTree>::Adopt(RetainFileListOfFolderItem(folderItem));
  for (sLONG i = 1; files && i <= files->GetItemCount(); ++i)
    if (ResSameName(files->GetItemAt(i)->GetTextRef(), name)) return files->RemoveItemAt(i, true);
}

void ToolKitResourceUpdater::UpdateFolderItemPaths(VTreeItem* folderItem, const fs::path& folder) {
  folderItem->SetText(ResText(folder.filename()));
  folderItem->SetTextProperty(kResPath, ResText(folder));
  VTree* sub = folderItem->GetSubList();
  for (sLONG i = 1; sub && i <= sub->GetItemCount(); ++i) {
    VTreeItem* child = sub->GetItemAt(i);
    UpdateFolderItemPaths(child, folder / child->GetTextRef().ToUTF8());
  }
}

void ToolKitResourceUpdater::ForgetFileLists(VTreeItem* folderItem) {
  const sLONG ref = folderItem->GetLongProperty(kResFiles);
  auto it = std::find_if(fFileLists.begin(), fFileLists.end(), [ref](const VRefPtr<VTree>& t) { return t->GetListRef() == ref; });
  if (it != fFileLists.end()) {
    (*it)->RemoveAllItems(true, false, true, false, 0);
    fFileLists.erase(it);
  }
  VTree* sub = folderItem->GetSubList();
  for (sLONG i = 1; sub && i <= sub->GetItemCount(); ++i) ForgetFileLists(sub->GetItemAt(i));
}

void ToolKitResourceUpdater::RemoveFolderItem(VTreeItem* folderItem) {
  VRefPtr<VTreeItem> keep(folderItem);
  ForgetFileLists(folderItem);
  if (VTree* sub = folderItem->GetSubList()) sub->RemoveAllItems(true, false, true, false, 0);
  if (VTree* parent = folderItem->GetParentTree()) parent->RemoveItem(folderItem, true);
  for (VRefPtr<VTreeItem>* shown : {&fListFolder, &fThumbnailFolder, &fSelectedFolder})
    if (shown->Get() == folderItem) *shown = nullptr;
}

// --- views ---

void ToolKitResourceUpdater::ResizeAll(sLONG count) {
  ResourceListArrays arrays(GetDialog());
  if (!arrays.IsBound()) return;
  for (int i = 0; i < 8; ++i) {
    VDataSource_array* array = arrays.Raw()[i];
    const sLONG now = array->GetCount();
    if (now > count) array->DeleteElements(count + 1, now - count);
  }
}

void ToolKitResourceUpdater::FillFileArrays(VDataSource_array* const arrays[8], VTreeItem* folderItem, bool recursive,
                                            sLONG& counter) {
  VRefPtr<VTree> files = VRefPtr<VTree>::Adopt(RetainFileListOfFolderItem(folderItem));
  for (sLONG i = 1; files && i <= files->GetItemCount(); ++i) {
    VTreeItem* file = files->GetItemAt(i);
    const sLONG n = ++counter;
    VString desc;
    file->GetTextProperty(kResDesc, desc);
    sLONG8 stamp = 0;
    GetLong8Property(*file, kResLastModif, stamp);
    const sLONG bytes = std::max<sLONG>(file->GetLongProperty(kResSize), 1024);
    VString size;
    size.AppendLong(bytes / 1024);
    size.AppendString(VString(" KB"));
    const bool append = arrays[kResNames]->GetCount() < n;
    auto text = [&](int which, const VString& value) {
      append ? arrays[which]->AppendText(value) : arrays[which]->SetTextElement(n, value);
    };
    auto number = [&](int which, sLONG value) {
      append ? arrays[which]->AppendLong(value) : arrays[which]->SetLongElement(n, value);
    };
    text(kResNames, file->GetTextRef());
    text(kResType, desc);
    text(kResSIZE, size);
    text(kResModification, ResDateText(stamp));
    number(kResParentIDs, folderItem->GetRef());
    number(kResIDs, file->GetRef());
    number(kResOCTETS, bytes);
    const double real = double(stamp) / 1000.0;
    append ? arrays[kResMODIF]->AppendReal(real) : arrays[kResMODIF]->SetRealElement(n, real);
  }
  VTree* sub = recursive ? folderItem->GetSubList() : nullptr;
  for (sLONG i = 1; sub && i <= sub->GetItemCount(); ++i) FillFileArrays(arrays, sub->GetItemAt(i), recursive, counter);
}

sLONG ToolKitResourceUpdater::FillFileListView(VTreeItem* folderItem, bool recursive) {
  sLONG counter = 0;
  {
    ResourceListArrays arrays(GetDialog());
    if (!arrays.IsBound()) return 0;
    FillFileArrays(arrays.Raw(), folderItem, recursive, counter);
  }
  ResizeAll(counter);
  return counter;
}

void ToolKitResourceUpdater::SelectFolderItem(VTreeItem* folderItem) {
  fSelectedFolder = VRefPtr<VTreeItem>(folderItem);
  if (fFolderTree) fFolderTree->SetCurrentItem(folderItem);
}

void ToolKitResourceUpdater::SelectFiles(const std::vector<sLONG>& fileRefs) {
  fSelectedFiles = fileRefs;
  if (fViewMode != 2) return;
  for (VAdvancedChooserItem* item : fThumbnails) {
    auto* cell = static_cast<xResUpdateurChooserItem*>(item);
    const sLONG ref = cell->GetFile().GetFileItem()->GetRef();
    cell->SetMark(std::find(fileRefs.begin(), fileRefs.end(), ref) != fileRefs.end());
  }
}

VTreeItem* ToolKitResourceUpdater::RetainShownFolderItem() const {
  VTreeItem* folder = fSelectedFolder ? fSelectedFolder.Get() : nullptr;
  if (!folder && fFolderTree) {
    VRefPtr<VTreeItem> current = VRefPtr<VTreeItem>::Adopt(fFolderTree->RetainCurrentItem());
    folder = current ? current.Get() : GetRootItem();
  }
  if (folder) folder->Retain();
  return folder;
}

nexa::sLONG ToolKitResourceUpdater::CollectSelectedFiles(std::vector<ResExplorerFile>& out) {
  out.clear();
  if (fViewMode == 2) {
    for (VAdvancedChooserItem* item : fThumbnails)
      if (item->IsMarked()) out.push_back(static_cast<xResUpdateurChooserItem*>(item)->GetFile());
    if (out.empty() && !fSelectedFiles.empty())
      for (VAdvancedChooserItem* item : fThumbnails) {
        const ResExplorerFile& file = static_cast<xResUpdateurChooserItem*>(item)->GetFile();
        if (std::find(fSelectedFiles.begin(), fSelectedFiles.end(), file.GetFileItem()->GetRef()) != fSelectedFiles.end())
          out.push_back(file);
      }
    return sLONG(out.size());
  }
  // The list view: the rows' references found again in the model; rows gone from it are left out.
  ResourceListArrays arrays(GetDialog());
  if (!arrays.IsBound()) return 0;
  for (sLONG ref : fSelectedFiles) {
    const sLONG rows = arrays.Raw()[kResIDs]->GetCount();
    for (sLONG row = 1; row <= rows; ++row) {
      sLONG id = 0, parent = 0;
      arrays.Raw()[kResIDs]->GetLongElement(row, &id);
      if (id != ref) continue;
      arrays.Raw()[kResParentIDs]->GetLongElement(row, &parent);
      VRefPtr<VTreeItem> folder = VRefPtr<VTreeItem>::Adopt(RetainFolderItemByRef(parent));
      VRefPtr<VTree> files = VRefPtr<VTree>::Adopt(RetainFileListOfFolderItem(folder.Get()));
      VRefPtr<VTreeItem> file = files ? VRefPtr<VTreeItem>::Adopt(RetainItemByRef(files.Get(), id)) : VRefPtr<VTreeItem>();
      if (folder && file) out.emplace_back(file.Get(), folder.Get());
    }
  }
  return sLONG(out.size());
}

void ToolKitResourceUpdater::UpdateSelectionInfo(sLONG& outCount) {
  std::vector<ResExplorerFile> files;
  outCount = CollectSelectedFiles(files);
  VString name;
  sLONG parent = 0;
  if (outCount == 1) {
    name = files[0].GetFileItem()->GetTextRef();
    parent = files[0].GetFolderItem()->GetRef();
  }
  if (VQzDialog* dialog = GetDialog()) {
    dialog->SetLongVariable(VString("bat_RES_File_Number"), outCount);
    dialog->SetTextVariable(VString("bat_RES_File_Name"), name);
    dialog->SetLongVariable(VString("bat_RES_File_ParentID"), parent);
  }
}

void ToolKitResourceUpdater::DeleteThumbnails() {
  if (fChooser) fChooser->SetItems(nullptr);
  for (VAdvancedChooserItem* item : fThumbnails) delete item;
  fThumbnails.clear();
}

void ToolKitResourceUpdater::RefreshFileView(VTreeItem* folderItem, bool force) {
  if (fBusy > 0) return;
  VRefPtr<VTreeItem> folder(folderItem);
  if (!folder) folder = VRefPtr<VTreeItem>::Adopt(RetainShownFolderItem());
  if (!folder) return;
  VQzDialog* dialog = GetDialog();
  const sLONG mode = dialog ? dialog->GetLongVariable(VString("bat_RES_View_Mode")) : fViewMode;
  if (mode == 2) {
    if (folder == fThumbnailFolder && !force) return;
    fThumbnailFolder = folder;
    DeleteThumbnails();
    // Every file of the folder and of the folders below it.
    std::function<void(VTreeItem*)> collect = [&](VTreeItem* f) {
      VRefPtr<VTree> files = VRefPtr<VTree>::Adopt(RetainFileListOfFolderItem(f));
      for (sLONG i = 1; files && i <= files->GetItemCount(); ++i)
        fThumbnails.push_back(new xResUpdateurChooserItem(files->GetItemAt(i), f, fResourcesPath));
      VTree* sub = f->GetSubList();
      for (sLONG i = 1; sub && i <= sub->GetItemCount(); ++i) collect(sub->GetItemAt(i));
    };
    collect(folder.Get());
    if (fChooser) fChooser->SetItems(&fThumbnails);
    if (fChooserObject) fChooserObject->Invalidate(true, false);
    if (dialog) dialog->SetLongVariable(VString("BAT_RES_Nb_Files"), sLONG(fThumbnails.size()));
    return;
  }
  if (folder == fListFolder && !force) return;
  fListFolder = folder;
  const sLONG count = FillFileListView(folder.Get(), true);
  if (fListBoxObject) fListBoxObject->Invalidate(true, false);
  if (dialog) dialog->SetLongVariable(VString("BAT_RES_Nb_Files"), count);
}

sLONG ToolKitResourceUpdater::SetViewMode(sLONG mode) {
  if (mode == fViewMode && fViewMode != -1) return mode;
  if (mode != 1 && mode != 2) return mode - 2;
  VQzDialog* dialog = GetDialog();
  if (dialog) {
    dialog->GotoPage(mode == 1 ? 2 : 1);
    dialog->SetLongVariable(VString("bat_RES_View_Mode"), mode);
  }
  if (mode == 2 && fChooser) fChooser->SetDisplayMode(2);
  fViewMode = mode;
  RefreshFileView(nullptr, false);
  if (mode == 2 && fChooserObject) fChooserObject->Invalidate(true, false);
  return 0;
}

void ToolKitResourceUpdater::InvalidateFileView() {
  VFormObject* object = fViewMode == 2 ? fChooserObject : fListBoxObject;
  if (object) object->Invalidate(true, false);
}

void ToolKitResourceUpdater::RevealFolderItem(VTreeItem* folderItem, bool refresh) {
  if (!folderItem) return;
  for (VRefPtr<VTreeItem> parent = VRefPtr<VTreeItem>::Adopt(folderItem->RetainParentItem()); parent;
       parent = VRefPtr<VTreeItem>::Adopt(parent->RetainParentItem()))
    parent->SetCollapsed(false);
  SelectFolderItem(folderItem);
  if (fFolderListObject) fFolderListObject->Invalidate(true, false);
  if (refresh) RefreshFileView(folderItem, false);
}

void ToolKitResourceUpdater::ExpandRootItem() {
  VTreeItem* root = GetRootItem();
  if (!root) return;
  root->SetCollapsed(false);
  SelectFolderItem(root);
}

bool ToolKitResourceUpdater::DoFolderAction(sLONG action) {
  VQzDialog* dialog = GetDialog();
  VString name;
  if (dialog) dialog->GetTextVariable(VString("bat_RES_Folder_Name"), name);
  VRefPtr<VTreeItem> selected = VRefPtr<VTreeItem>::Adopt(RetainShownFolderItem());
  switch (action) {
    case 1:
      if (name.IsEmpty() || !selected) return false;
      CreateResourceFolder(selected.Get(), name);
      return true;
    case 2:
      if (name.IsEmpty() || !selected) return false;
      RenameResourceFolder(selected.Get(), name);
      return true;
    case 3:
      if (!selected) return false;
      DeleteResourceFolder(selected.Get());
      return true;
    case 5:
      if (fRemote) RequestResourcesSync();
      return false;
    case 6:
      if (fRemote) NotifyResourcesChanged(true);
      return false;
    default:
      return false;
  }
}

void ToolKitResourceUpdater::DoFileAction(sLONG action) {
  std::vector<ResExplorerFile> files;
  CollectSelectedFiles(files);
  VQzDialog* dialog = GetDialog();
  switch (action) {
    case 1:
      if (files.size() == 1) OpenWithSystem(files[0].GetFullPath());
      break;
    case 2: {
      VString name;
      if (dialog) dialog->GetTextVariable(VString("bat_RES_File_Name"), name);
      if (files.size() == 1 && !name.IsEmpty() && RenameResourceFile(files[0].GetFileItem(), name) == VE_OK)
        InvalidateFileView();
      break;
    }
    case 3:
      PutFilesInScrap(files, VScrap::GetPublicScrap(), fChooserID);
      break;
    case 5:
      if (DeleteResourceFiles(files)) RefreshFileView(nullptr, true);
      break;
    case 6:
      if (files.size() == 1) RevealFolderItem(files[0].GetFolderItem(), true);
      break;
    case 12:
      if (dialog) SetViewMode(dialog->GetLongVariable(VString("bat_RES_View_Mode")));
      break;
    default:
      break;
  }
}

void ToolKitResourceUpdater::RebuildAll() {
  ++fBusy;
  fListFolder = nullptr;
  fThumbnailFolder = nullptr;
  fSelectedFolder = nullptr;
  DeleteThumbnails();
  BuildFolderTree();
  --fBusy;
  ExpandRootItem();
  if (fFolderListObject) fFolderListObject->Invalidate(true, false);
  RefreshFileView(nullptr, true);
}

// --- the dialog ---

void ToolKitResourceUpdater::DialogCreated(VQzDialog* dialog) {
  DialogAttached(dialog);
  VQzDatabase* database = GetDatabase();
  fRemote = ResIsClientDatabase(database);
  fItemCounter = 0;
  if (VQzDatabase* dialogs = GetDialogDatabase()) {
    std::vector<uint8_t> bytes;
    if (ResReadWhole(GetStandardFolder(kResFolderKind, false, dialogs) / "Images" / "genericFolder.png", bytes))
      fFolderPicture.FromData(bytes.data(), bytes.size());
  }
  fResourcesPath = ResResourcesFolderOf(database, false);
  const char* longs[] = {"bat_bDel", "bat_bNew", "bat_RES_lst_File", "bat_RES_Folder_Action", "bat_RES_File_Number",
                         "bat_RES_File_ParentID", "bat_RES_File_Action", "BAT_RES_Nb_Files"};
  for (const char* name : longs) dialog->SetLongVariable(VString(name), 0);
  dialog->SetTextVariable(VString("bat_RES_Folder_Name"), VString());
  dialog->SetTextVariable(VString("bat_RES_File_Name"), VString());
  ResizeAll(0);
  RegisterNativeMethods({{"C_NAME_IS_VALID", &ResRunNameIsValid}, {"C_RES_UPDATE_SEL_INFOS", &ResRunUpdateSelectionInfos}});
}

void ToolKitResourceUpdater::DialogOpened(VQzDialog* dialog) {
  BuildFolderTree();
  if (auto* chooser = dynamic_cast<VFormObject_Chooser*>(dialog->FindObject(VString("ext_ListFile")))) {
    fChooserObject = chooser;
    fChooser = chooser->GetChooser();
    if (fChooser) {
      fChooser->SetDragDelegate(this);
      fChooser->SetItemDelegate(this);
      fChooser->SetCellSize(116, 133);
      fChooser->SetDefaultCellSize(116, 133);
      fChooser->SetDisplayMode(0);
      fChooser->SetMultipleSelection(true);
    }
  }
  fListBoxObject = dialog->FindObject(VString("fileListbox"));
  fFolderListObject = dialog->FindObject(VString("File.list.zLock"));
  dialog->SetLongVariable(VString("bat_RES_lst_File"), fFolderTree ? fFolderTree->GetListRef() : 0);
  dialog->SetLongVariable(VString("bat_RES_View_Mode"), 2);
  if (fViewMode != 2) SetViewMode(2);
  ExpandRootItem();
  // The database's Resources loop (StartResourceFolderClient, as the client connected) follows
  // the server; the page only hears that the copy was updated.
  if (fRemote) fSignalHandler = std::make_unique<ToolKitResourceUpdaterSignalHandler>(this);
}

void ToolKitResourceUpdater::DialogClosing(VQzDialog* dialog) {
  fSignalHandler.reset();
  DeleteThumbnails();
  fListFolder = fThumbnailFolder = fSelectedFolder = nullptr;
  fFileLists.clear();
  if (fFolderTree) fFolderTree->RemoveAllItems(true, false, true, false, 0);
  fFolderTree = nullptr;
  ResizeAll(0);
  dialog->SetLongVariable(VString("bat_RES_lst_File"), 0);
  fChooser = nullptr;
  fChooserObject = fListBoxObject = fFolderListObject = nullptr;
}

void ToolKitResourceUpdater::RunActionMenu(VQzDialog* dialog, const char* variable, const std::function<void(sLONG)>& run) {
  // The form's code shows the menu on event 10 and leaves the chosen action in the variable.
  const VString name(variable);
  dialog->SetLongVariable(name, -2);
  if (saisierec* controller = dialog->GetFormController())
    controller->CallFormEventMethods(10, nullptr, nullptr, nullptr, false, nullptr, true);
  run(dialog->GetLongVariable(name));
  dialog->SetLongVariable(name, 0);
}

void ToolKitResourceUpdater::HandleMouseEvent(VQzDialog* dialog, VFormObject* object, VMouseEvent* event) {
  if (!object) return ToolKit::HandleMouseEvent(dialog, object, event);
  if (event && event->IsContextualMenuEvent()) {
    if (object == fFolderListObject)
      return RunActionMenu(dialog, "bat_RES_Folder_Action", [this](sLONG action) {
        if (DoFolderAction(action)) RefreshFileView(nullptr, false);
      });
    if (object == fChooserObject) {
      sLONG count = 0;
      UpdateSelectionInfo(count);
      if (count == 0) return;
      return RunActionMenu(dialog, "bat_RES_File_Action", [this](sLONG action) { DoFileAction(action); });
    }
    return;
  }
  if (object == fFolderListObject) {
    // The folder the list selected.
    if (fFolderTree) {
      VRefPtr<VTreeItem> current = VRefPtr<VTreeItem>::Adopt(fFolderTree->RetainCurrentItem());
      if (current) fSelectedFolder = current;
    }
    RefreshFileView(nullptr, false);
    return;
  }
  ToolKit::HandleMouseEvent(dialog, object, event);
}

void ToolKitResourceUpdater::ObjectClicked(VQzDialog* dialog, sLONG number, const VString& name) {
  if (name == VString("bat_RES_File_ListBox")) {
    sLONG count = 0;
    return UpdateSelectionInfo(count);
  }
  if (name == VString("0.action.button")) {
    if (DoFolderAction(dialog->GetLongVariable(VString("bat_RES_Folder_Action")))) RefreshFileView(nullptr, false);
    dialog->SetLongVariable(VString("bat_RES_Folder_Action"), 0);
    return;
  }
  if (name == VString("bAction_2")) {
    DoFileAction(dialog->GetLongVariable(VString("bat_RES_File_Action")));
    dialog->SetLongVariable(VString("bat_RES_File_Action"), 0);
    return;
  }
  if (name == VString("0.delete.button") || name == VString("0.new.button")) {
    if (DoFolderAction(dialog->GetLongVariable(VString("bat_RES_Folder_Action")))) RefreshFileView(nullptr, false);
    return;
  }
  ToolKit::ObjectClicked(dialog, number, name);
}

// --- operations ---

bool ToolKitResourceUpdater::RenameEntry(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  // Never over another entry: a rename that would replace one is refused.
  if (fs::exists(to, ec)) return false;
  fs::rename(from, to, ec);
  return !ec;
}

fs::path ToolKitResourceUpdater::GetRelativePath(const fs::path& entry) const {
  std::error_code ec;
  const fs::path relative = fs::weakly_canonical(entry, ec).lexically_relative(fs::weakly_canonical(fResourcesPath, ec));
  return relative.empty() || *relative.begin() == ".." ? fs::path() : relative;
}

VString ToolKitResourceUpdater::GetServerPath(const fs::path& entry) const {
  const fs::path relative = GetRelativePath(entry);
  if (relative.empty()) return VString();
  std::string text = relative.generic_string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return VString(("\\" + text).c_str());
}

VError ToolKitResourceUpdater::ApplyChange(const std::function<VError(const ResourceServerLink&)>& server,
                                           const std::function<bool()>& local, const std::function<void()>& model,
                                           bool quiet) {
  VError err = VE_OK;
  // On a client the server decides first: a refusal leaves the disk and the model as they were.
  if (fRemote) {
    const ResourceServerLink link = ServerLink();
    err = link.connection ? server(link) : kResourceLocalFailure;
  }
  const bool accepted = fRemote && err == VE_OK;
  if (err == VE_OK && !local()) err = kResourceLocalFailure;
  if (err == VE_OK) model();
  if (!quiet) {
    // The server's folder changed even when this copy could not follow: the others are told,
    // and this copy catches up at its next update.
    if (err == VE_OK || accepted) NotifyResourcesChanged(false);
    if (err != VE_OK && accepted) ResReportText("the server made the change, this copy could not (it follows at the next update)", err);
    Report(err);
  }
  return err;
}

VError ToolKitResourceUpdater::RefuseName(const VString& name) {
  if (IsValidResourceName(name)) return VE_OK;
  Report(kResourceBadName);
  return kResourceBadName;
}

VError ToolKitResourceUpdater::RefuseFolderName(const fs::path& parent, const VString& name) {
  if (parent.empty() || parent != fResourcesPath || IsAllowedServerItem(name, kResCacheName)) return VE_OK;
  Report(kResourceBadName);
  return kResourceBadName;
}

VError ToolKitResourceUpdater::CreateResourceFolder(VTreeItem* parent, const VString& name) {
  if (VError err = RefuseName(name); err != VE_OK) return err;
  const fs::path folder = RetainFolderOfItem(parent);
  if (folder.empty()) return VE_OK;
  if (VError err = RefuseFolderName(folder, name); err != VE_OK) return err;
  const fs::path made = folder / name.ToUTF8();
  return ApplyChange(
      [&](const ResourceServerLink& link) {
        return CreateServerFolder(link.database, link.connection, kResServerKind, GetServerPath(made));
      },
      [&] {
        std::error_code ec;
        fs::create_directories(made, ec);
        return !ec;
      },
      [&] { VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(FindOrAddSubfolderItem(parent, name)); });
}

VError ToolKitResourceUpdater::RenameResourceFolder(VTreeItem* folderItem, const VString& name) {
  if (VError err = RefuseName(name); err != VE_OK) return err;
  const fs::path folder = RetainFolderOfItem(folderItem);
  // The Resources folder itself keeps its name: the database finds it by that name.
  if (folder.empty() || folderItem == GetRootItem()) return VE_OK;
  if (VError err = RefuseFolderName(folder.parent_path(), name); err != VE_OK) return err;
  const fs::path renamed = folder.parent_path() / name.ToUTF8();
  return ApplyChange(
      [&](const ResourceServerLink& link) {
        return RenameServerFolder(link.database, link.connection, kResServerKind, GetServerPath(folder), name);
      },
      [&] { return RenameEntry(folder, renamed); }, [&] { UpdateFolderItemPaths(folderItem, renamed); });
}

VError ToolKitResourceUpdater::DeleteResourceFolder(VTreeItem* folderItem) {
  const fs::path folder = RetainFolderOfItem(folderItem);
  // The Resources folder itself stays.
  if (folder.empty() || folderItem == GetRootItem()) return VE_OK;
  return ApplyChange(
      [&](const ResourceServerLink& link) {
        return DeleteServerFolder(link.database, link.connection, kResServerKind, GetServerPath(folder), true);
      },
      [&] {
        std::error_code ec;
        fs::remove_all(folder, ec);
        return !ec;
      },
      [&] { RemoveFolderItem(folderItem); });
}

VError ToolKitResourceUpdater::RenameResourceFile(VTreeItem* fileItem, const VString& name) {
  if (VError err = RefuseName(name); err != VE_OK) return err;
  const fs::path file = NewFileOfFileItem(fileItem);
  if (file.empty()) return VE_OK;
  const fs::path renamed = file.parent_path() / name.ToUTF8();
  return ApplyChange(
      [&](const ResourceServerLink& link) {
        return RenameServerFile(link.database, link.connection, kResServerKind, GetServerPath(file), name);
      },
      [&] { return RenameEntry(file, renamed); }, [&] { fileItem->SetText(name); });
}

VError ToolKitResourceUpdater::DeleteResourceFile(VTreeItem* folderItem, VTreeItem* fileItem, bool quiet) {
  const fs::path folder = RetainFolderOfItem(folderItem);
  if (folder.empty() || !fileItem) return VE_OK;
  const VString name = fileItem->GetTextRef();
  const fs::path file = folder / name.ToUTF8();
  std::error_code ec;
  // Gone already: said as such, not as a failure of the disk.
  if (!fs::exists(file, ec)) {
    if (!quiet) Report(kResourceFileMissing);
    return kResourceFileMissing;
  }
  return ApplyChange(
      [&](const ResourceServerLink& link) {
        return DeleteServerFile(link.database, link.connection, kResServerKind, GetServerPath(file));
      },
      [&] { return fs::remove(file, ec); }, [&] { RemoveFileItemNamed(folderItem, name); }, quiet);
}

bool ToolKitResourceUpdater::DeleteResourceFiles(const std::vector<ResExplorerFile>& files) {
  int deleted = 0;
  VError err = VE_OK;
  for (const ResExplorerFile& file : files) {
    err = DeleteResourceFile(file.GetFolderItem(), file.GetFileItem(), true);
    if (err != VE_OK) break;
    ++deleted;
  }
  if (deleted > 0) NotifyResourcesChanged(false);
  Report(err);
  return deleted > 0;
}

VError ToolKitResourceUpdater::MoveResourceFolder(VTreeItem* moved, VTreeItem* target) {
  if (!moved || !target) return kResourceBadEntry;
  // Into itself or one of its own folders.
  for (VRefPtr<VTreeItem> up(target); up; up = VRefPtr<VTreeItem>::Adopt(up->RetainParentItem()))
    if (up.Get() == moved) return kResourceBadEntry;
  const fs::path from = RetainFolderOfItem(moved), into = RetainFolderOfItem(target);
  VError err = from.empty() || into.empty() ? kResourceBadEntry : VE_OK;
  // Already there: the destination would be the folder itself.
  if (err == VE_OK && into == from.parent_path()) return VE_OK;
  if (err == VE_OK && fRemote) {
    const ResourceServerLink link = ServerLink();
    err = link.connection ? MoveServerFolder(link.database, link.connection, kResServerKind, GetServerPath(from),
                                             GetServerPath(into))
                          : kResourceLocalFailure;
  }
  const fs::path destination = into / from.filename();
  std::error_code ec;
  bool replaced = false;
  // A folder of the same name is set aside, not removed, until the move has succeeded.
  fs::path aside;
  if (err == VE_OK && fs::exists(destination, ec)) {
    for (int n = 0; aside.empty() || fs::exists(aside, ec); ++n)
      aside = into / ("." + from.filename().string() + ".replaced-" + std::to_string(n));
    fs::rename(destination, aside, ec);
    if (ec) err = kResourceLocalFailure;
    replaced = true;
  }
  if (err == VE_OK) {
    fs::rename(from, destination, ec);
    if (ec) err = kResourceLocalFailure;
  }
  if (replaced) {
    if (err == VE_OK)
      fs::remove_all(aside, ec);
    else
      fs::rename(aside, destination, ec);
  }
  if (err == VE_OK) {
    VRefPtr<VTreeItem> keep(moved);
    if (replaced)
      if (VRefPtr<VTreeItem> old = VRefPtr<VTreeItem>::Adopt(FindSubfolderItemByName(target, moved->GetTextRef()))) RemoveFolderItem(old.Get());
    if (VTree* parent = moved->GetParentTree()) parent->RemoveItem(moved, true);
    VRefPtr<VTree> sub = VRefPtr<VTree>::Adopt(target->RetainSubList());
    if (sub) sub->InsertItem(moved, 0);
    UpdateFolderItemPaths(moved, destination);
    NotifyResourcesChanged(false);
  }
  Report(err);
  return err;
}

VError ToolKitResourceUpdater::MoveResourceFile(const fs::path& file, VTreeItem* target, VTreeItem* source, bool overwrite) {
  const fs::path into = RetainFolderOfItem(target);
  std::error_code ec;
  if (into.empty() || !fs::is_regular_file(file, ec) || file.parent_path() == into) return VE_OK;
  const fs::path destination = into / file.filename();
  if (!overwrite && fs::exists(destination, ec)) return kResourceLocalFailure;
  if (fRemote) {
    const ResourceServerLink link = ServerLink();
    VError err = link.connection ? MoveServerFile(link.database, link.connection, kResServerKind, GetServerPath(file),
                                                  GetServerPath(into), overwrite)
                                 : kResourceLocalFailure;
    if (err != VE_OK) return err;
  }
  fs::rename(file, destination, ec);
  if (ec) return kResourceLocalFailure;
  VRefPtr<VTree> files = VRefPtr<VTree>::Adopt(RetainFileListOfFolderItem(target));
  if (files) AddOrUpdateFileItem(files.Get(), into, ResText(file.filename()), target->GetRef());
  if (source) RemoveFileItemNamed(source, ResText(file.filename()));
  return VE_OK;
}

void ToolKitResourceUpdater::NotifyResourcesChanged(bool now) {
  if (!fRemote) return;
  if (VResourceFolderNotificationManager* manager = GetResourceFolderNotificationManager(GetDatabase()))
    manager->NotifyChange(now);
}

void ToolKitResourceUpdater::RequestResourcesSync() {
  if (!fRemote) return;
  if (ResourceFolderSignal* signal = GetResourceFolderSignal(GetDatabase(), VString("res_folder_forcesync")))
    signal->Trigger(GetDatabase(), VRefPtr<VValueBag>::Adopt(new VValueBag()));
}

bool ToolKitResourceUpdater::OpenWithSystem(const fs::path& path) {
  // The path is the opener's one argument: nothing in it reaches a shell.
  return !path.empty() && nexa::LaunchDesktopOpener(path.string());
}

// --- imports ---

VError ToolKitResourceUpdater::ImportFile(const fs::path& source, const fs::path& destination, VTreeItem* folderItem,
                                          IResourceCopyProgress* progress) {
  std::error_code ec;
  if (fs::equivalent(source.parent_path(), destination, ec)) return VE_OK;
  if (!IsShownResourceFile(source)) return VE_OK;
  const fs::path relative = GetRelativePath(destination / source.filename());
  if (relative.empty()) return kResourceBadName;
  if (progress) progress->SetMessage(VString("Copying files...."));
  VError err = VE_OK;
  if (fRemote) {
    if (progress) progress->SetMessage(VString("Copying files on server...."));
    err = ResUploadToServer(source, relative);
  }
  if (err == VE_OK) err = CopyFileInto(fResourcesPath, source, relative, progress);
  if (err == VE_OK && folderItem) {
    VRefPtr<VTree> files = VRefPtr<VTree>::Adopt(RetainFileListOfFolderItem(folderItem));
    if (files) AddOrUpdateFileItem(files.Get(), destination, ResText(source.filename()), folderItem->GetRef());
  }
  return err;
}

VError ToolKitResourceUpdater::ImportFolder(const fs::path& source, const fs::path& destination, VTreeItem* folderItem,
                                            IResourceCopyProgress* progress) {
  if (source == destination) return VE_OK;
  std::error_code ec;
  if (!fs::is_directory(source, ec)) return kResourceLocalFailure;
  const std::string from = source.lexically_normal().string(), to = destination.lexically_normal().string();
  if (to.size() > from.size() && to.compare(0, from.size(), from) == 0 && to[from.size()] == '/') return VE_OK;
  if (!IsValidResourceName(ResText(source.filename()))) return kResourceBadName;
  if (destination == fResourcesPath && !IsAllowedServerItem(ResText(source.filename()), kResCacheName))
    return kResourceBadName;
  const fs::path made = destination / source.filename();
  fs::create_directories(made, ec);
  if (ec) return kResourceLocalFailure;
  VRefPtr<VTreeItem> item =
      folderItem ? VRefPtr<VTreeItem>::Adopt(FindOrAddSubfolderItem(folderItem, ResText(source.filename()))) : VRefPtr<VTreeItem>();
  std::vector<fs::path> folders, files;
  for (const auto& entry : fs::directory_iterator(source, ec)) {
    if (entry.is_symlink(ec)) continue;
    if (entry.is_directory(ec)) folders.push_back(entry.path());
    else if (entry.is_regular_file(ec)) files.push_back(entry.path());
  }
  std::sort(folders.begin(), folders.end());
  std::sort(files.begin(), files.end());
  VError err = VE_OK;
  for (size_t i = 0; i < folders.size() && err == VE_OK; ++i) {
    if (IsShownResourceFolder(folders[i], false)) err = ImportFolder(folders[i], made, item.Get(), progress);
    VTask::Yield();
  }
  for (size_t i = 0; i < files.size() && err == VE_OK; ++i) {
    err = ImportFile(files[i], made, item.Get(), progress);
    VTask::Yield();
  }
  return err;
}

VError ToolKitResourceUpdater::ImportPath(const fs::path& path, const fs::path& destination, VTreeItem* folderItem,
                                          IResourceCopyProgress* progress) {
  std::error_code ec;
  if (fs::is_symlink(path, ec)) return kResourceBadEntry;
  if (fs::is_regular_file(path, ec)) return ImportFile(path, destination, folderItem, progress);
  if (fs::is_directory(path, ec)) return ImportFolder(path, destination, folderItem, progress);
  return kResourceBadEntry;
}

// --- scrap ---

void ToolKitResourceUpdater::PutFilesInScrap(const std::vector<ResExplorerFile>& files, VScrap* scrap,
                                             const VUUID& identifier) {
  if (!scrap) return;
  scrap->Clear();
  VRefPtr<VValueBag> selection = VRefPtr<VValueBag>::Adopt(new VValueBag());
  std::vector<std::string> paths;
  for (const ResExplorerFile& file : files) {
    const fs::path path = file.GetFullPath();
    if (path.empty()) continue;
    VValueBag* element = selection->AddElement(VString("file"));
    element->SetString(kResPath, ResText(path));
    element->SetLong(kResParid, file.GetFolderItem()->GetRef());
    paths.push_back(path.string());
  }
  if (paths.empty()) return;
  VScrapKindManager* kinds = VScrapKindManager::Get();
  const VUUIDBuffer& id = identifier.GetBuffer();
  scrap->PutData(kinds->GetCode(VString(kResourceScrapUUID)), id.data(), id.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    const VFilePath path(VString(paths[i].c_str()));
    i == 0 ? scrap->PutFilePath(path) : scrap->AppendFilePath(path);
  }
  // Other programs of the desktop paste files from a URI list.
  const std::string uris = MakeFileURIList(paths);
  scrap->PutData(kinds->GetCode(VString(kResourceScrapURIList)), uris.data(), uris.size());
  VString xml;
  selection->DumpXML(xml, VString("selection"), false);
  const std::string text = xml.ToUTF8();
  scrap->PutData(kinds->GetCode(VString(kResourceScrapFileSelection)), text.data(), text.size());
}

void ToolKitResourceUpdater::GetFirstItemIcon(const std::vector<ResExplorerFile>& files, VPicture& out) {
  out.Clear();
  for (const ResExplorerFile& file : files)
    if (const VPicture* icon = file.GetFileItem()->GetIconPicture(); icon && !icon->IsEmpty()) {
      out = *icon;
      return;
    }
}

namespace {

// The file paths of a scrap: its desktop URI list, decoded here, else the program's own list of
// absolute paths. The URI list comes first: the X clipboard's path list gives a URI as it is,
// which read as a path names a file under the current folder.
std::vector<std::string> ResScrapFilePaths(VScrap* scrap) {
  std::vector<std::string> out;
  if (!scrap) return out;
  std::vector<uint8_t> bytes;
  if (scrap->GetData(VScrapKindManager::Get()->GetCode(VString(kResourceScrapURIList)), bytes))
    out = ReadFileURIList(std::string(bytes.begin(), bytes.end()));
  if (!out.empty()) return out;
  for (sLONG i = 1; i <= scrap->CountFilePaths(); ++i) {
    VFilePath path;
    if (scrap->GetFilePath(i, path) && fs::path(path.GetPath().ToUTF8()).is_absolute())
      out.push_back(path.GetPath().ToUTF8());
  }
  return out;
}

// The progress of a drop or a paste whose caller gives none: an activity "Copy" of the progress
// manager, a step per path, the developer's stop heard between chunks (what was copied stays).
class ResourceCopyActivity final : public IResourceCopyProgress {
 public:
  explicit ResourceCopyActivity(size_t paths) : fActivity(VString("Copy")), fPaths(paths) {}
  void NextPath(size_t index, const std::string& path) {
    const std::string step = std::to_string(index + 1) + " / " + std::to_string(fPaths) + ": " +
                             fs::path(path).filename().string();
    VProgressManager::SetOperation(fActivity.GetActivity(), 1, VString(step.c_str()));
  }
  bool IsStopped() const { return VProgressManager::IsUserAborted(fActivity.GetActivity()); }
  void BeginSession(sLONG8, const VString& title) override {
    VProgressManager::SetOperation(fActivity.GetActivity(), 2, title);
  }
  bool Progress(sLONG8) override { return !IsStopped(); }
  void EndSession() override { VProgressManager::EndOperations(fActivity.GetActivity(), 2); }
  void SetMessage(const VString& message) override { VProgressManager::SetOperation(fActivity.GetActivity(), 2, message); }

 private:
  StProgressActivity fActivity;
  size_t fPaths;
};

}  // namespace

bool ToolKitResourceUpdater::CanAcceptDrop(VScrap* scrap) {
  if (ResScrapFilePaths(scrap).empty()) return false;
  std::vector<uint8_t> id;
  if (scrap->GetData(VScrapKindManager::Get()->GetCode(VString(kResourceScrapUUID)), id) && id.size() == 16 &&
      std::equal(id.begin(), id.end(), fChooserID.GetBuffer().begin()))
    return false;
  return true;
}

sLONG ToolKitResourceUpdater::PasteFromScrap(VScrap* scrap, IResourceCopyProgress* progress) {
  VRefPtr<VTreeItem> shown = fThumbnailFolder ? fThumbnailFolder : VRefPtr<VTreeItem>::Adopt(RetainShownFolderItem());
  if (!shown) return 0;
  const std::vector<std::string> paths = ResScrapFilePaths(scrap);
  const VString destination = ResItemPath(shown.Get());
  if (paths.empty() || destination.IsEmpty()) return 0;
  ++fBusy;
  sLONG imported = 0;
  VError err = VE_OK;
  std::unique_ptr<ResourceCopyActivity> own = progress ? nullptr : std::make_unique<ResourceCopyActivity>(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    if (own) {
      own->NextPath(i, paths[i]);
      if (own->IsStopped()) {
        err = kResourceCancelled;
        break;
      }
    }
    err = ImportPath(fs::path(paths[i]), ResPathOf(destination), shown.Get(), progress ? progress : own.get());
    if (err != VE_OK) break;
    ++imported;
  }
  own.reset();
  --fBusy;
  if (err != VE_OK && err != kResourceCancelled) Report(err);
  if (imported > 0) NotifyResourcesChanged(false);
  RefreshFileView(nullptr, true);
  if (fFolderListObject) fFolderListObject->Invalidate(true, false);
  return imported;
}

std::vector<ResExplorerFile> ToolKitResourceUpdater::ThumbnailFiles(const VChooserItems& items) const {
  std::vector<ResExplorerFile> files;
  for (VAdvancedChooserItem* item : items)
    if (auto* cell = dynamic_cast<xResUpdateurChooserItem*>(item)) files.push_back(cell->GetFile());
  return files;
}

void ToolKitResourceUpdater::PutItemsOnScrap(VAdvancedChooser*, const VChooserItems& items, sLONG) {
  PutFilesInScrap(ThumbnailFiles(items), VScrap::GetPublicScrap(), fChooserID);
}

void ToolKitResourceUpdater::GetEditCommandFlags(VAdvancedChooser*, const VChooserItems& items, uLONG& bits) {
  // Copy with a selection, paste of files; never clear (files are not deleted from here).
  bits = (items.empty() ? 0 : 0x08) | 0x10;
}

void ToolKitResourceUpdater::Paste(VAdvancedChooser*, sLONG) { PasteFromScrap(VScrap::GetPublicScrap()); }

sLONG ToolKitResourceUpdater::CompareItems(VAdvancedChooser*, VAdvancedChooserItem* a, VAdvancedChooserItem* b) {
  auto* x = dynamic_cast<xResUpdateurChooserItem*>(a);
  auto* y = dynamic_cast<xResUpdateurChooserItem*>(b);
  return x && y ? x->Compare(*y) : 0;
}

// --- the signal ---

ToolKitResourceUpdaterSignalHandler::ToolKitResourceUpdaterSignalHandler(ToolKitResourceUpdater* page)
    : fPage(page), fDatabase(page->GetDatabase()) {
  if (ResourceFolderSignal* signal = GetResourceFolderSignal(fDatabase, VString("res_folder_updated")))
    // A rebuild posted before the page closed finds no page any more.
    signal->Connect(this, VTask::GetCurrent(), [page](VQzDatabase*, VRefPtr<VValueBag>) {
      if (ToolKitResourceUpdater::GetResourcesPage() == page) page->RebuildAll();
    });
}

ToolKitResourceUpdaterSignalHandler::~ToolKitResourceUpdaterSignalHandler() {
  if (ResourceFolderSignal* signal = GetResourceFolderSignal(fDatabase, VString("res_folder_updated")))
    signal->Disconnect(this);
}

void InstallResourcesPage() {
  RegisterToolboxPage(9, []() -> ToolKit* { return new ToolKitResourceUpdater(); });
}

// --- the question of the "ask" policy ---

ResourceUpdateQuestion::~ResourceUpdateQuestion() {
  // The manager is going: the closing answers nobody.
  fManager = nullptr;
  VQzDialog::CloseAndReleaseDialog(&fDialog);
}

bool ResourceUpdateQuestion::Ask() {
  if (fDialog) return true;
  fDialog = NewDialogFromForm(GetDialogDatabase(), VString("doconfirm"), this, false);
  if (!fDialog) return false;
  VString message, yes, no;
  GetLocalizedStringOrDefault(message, VString("ConfirmUpdateResources"),
                              "The server's Resources folder has changed. Update this copy now?");
  GetLocalizedStringOrDefault(yes, VString("CommonYes"), "Yes");
  GetLocalizedStringOrDefault(no, VString("CommonNo"), "No");
  fDialog->SetTextVariable(VString("mess0"), message, 1);
  fDialog->SetObjectTitle(VString("bCancel"), false, no);
  fDialog->SetObjectTitle(VString("bOk"), false, yes);
  if (fDialog->OpenWindow(1, 0)) return true;
  VQzDialog::CloseAndReleaseDialog(&fDialog);
  return false;
}

void ResourceUpdateQuestion::DialogAccepted(VQzDialog*) {
  if (fManager) fManager->DialogAccepted();
}

void ResourceUpdateQuestion::DialogCancelled(VQzDialog*) {
  if (fManager) fManager->DialogCancelled();
}

void ResourceUpdateQuestion::DialogClosed(VQzDialog* dialog) {
  if (fManager) fManager->DialogClosed();
  // The dialog holds itself while it closes.
  if (dialog == fDialog) {
    fDialog = nullptr;
    dialog->Release();
  }
}

ResourceUpdateQuestion* InstallResourceUpdateQuestion(VResourceFolderClient& client) {
  VResourceFolderNotificationManager_Remote& manager = client.GetManager();
  auto question = std::make_shared<ResourceUpdateQuestion>(manager);
  manager.SetConfirm([question] { return question->Ask(); });
  return question.get();
}
