#include "platform/fundus/VArchiveStream.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/fundus/VStream.h"
#include "platform/fundus/VByteSwap.h"

namespace nexa {

namespace fs = std::filesystem;

namespace {

constexpr uBYTE kMagic[4] = {'Q', 'Z', 'A', 'C'};
constexpr uLONG kVersion = 1;
constexpr uBYTE kKindFile = 1;
constexpr uBYTE kKindFolder = 2;
constexpr uLONG kMaxEntries = 1u << 20;
constexpr uLONG kMaxText = 4096;
constexpr size_t kChunk = 1 << 16;
constexpr size_t kDigestSize = 32;

VError PutText(VStream& s, const std::string& text) {
  uBYTE length[4];
  PutLittleEndian(length, text.size(), 4);
  if (VError err = s.PutData(length, 4); err != VE_OK) return err;
  return text.empty() ? VE_OK : s.PutData(text.data(), text.size());
}

VError GetText(VStream& s, std::string& out) {
  uBYTE length[4];
  if (VError err = s.GetData(length, 4); err != VE_OK) return err;
  uLONG8 n = GetLittleEndian(length, 4);
  if (n > kMaxText) return VE_ARCHIVE_DAMAGED;
  out.assign(size_t(n), '\0');
  return n == 0 ? VE_OK : s.GetData(out.data(), size_t(n));
}

struct Sha256 {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  Sha256() { EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr); }
  ~Sha256() { EVP_MD_CTX_free(ctx); }
  void Update(const void* data, size_t size) { EVP_DigestUpdate(ctx, data, size); }
  void Final(uBYTE* out) {
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx, out, &n);
  }
};

struct FD {
  int fd = -1;
  ~FD() {
    if (fd >= 0) ::close(fd);
  }
};

// The folders from `root` down to the parent of `stored`, made when missing; none may be a
// symbolic link (nor anything but a folder).
VError MakeParents(const fs::path& root, const std::string& stored) {
  fs::path at = root;
  fs::path relative(stored);
  fs::path parent = relative.parent_path();
  for (const fs::path& part : parent) {
    at /= part;
    struct stat st{};
    if (::lstat(at.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return VE_FILE_BAD_NAME;
      continue;
    }
    if (::mkdir(at.c_str(), 0755) != 0 && errno != EEXIST) return VE_FILE_CANNOT_CREATE;
  }
  return VE_OK;
}

}  // namespace

// --- writing -------------------------------------------------------------------------------------

VArchiveStream::VArchiveStream() = default;
VArchiveStream::~VArchiveStream() = default;

std::string VArchiveStream::StoredPathOf(const std::string& path) const {
  fs::path p = fs::path(path).lexically_normal();
  if (!fRelativeSource.empty()) {
    fs::path relative = p.lexically_relative(fs::path(fRelativeSource).lexically_normal());
    if (!relative.empty() && VArchiveUnStream::IsSafeStoredPath(relative.generic_string())) return relative.generic_string();
  }
  return p.filename().generic_string();
}

VError VArchiveStream::AddFile(const std::string& path, const std::string& extra) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return VE_FILE_NOT_FOUND;
  VArchiveEntry entry;
  entry.fStoredPath = StoredPathOf(path);
  entry.fExtra = extra;
  entry.fSource = path;
  entry.fSize = sLONG8(st.st_size);
  fEntries.push_back(std::move(entry));
  return VE_OK;
}

VError VArchiveStream::AddFileAs(const std::string& path, const std::string& storedPath, const std::string& extra) {
  if (!VArchiveUnStream::IsSafeStoredPath(storedPath)) return VE_FILE_BAD_NAME;
  if (VError err = AddFile(path, extra); err != VE_OK) return err;
  fEntries.back().fStoredPath = storedPath;
  return VE_OK;
}

VError VArchiveStream::AddFolder(const std::string& path, const std::string& extra) {
  std::error_code ec;
  if (!fs::is_directory(path, ec)) return VE_FILE_NOT_FOUND;
  VArchiveEntry folder;
  folder.fStoredPath = StoredPathOf(path);
  folder.fExtra = extra;
  folder.fFolder = true;
  fEntries.push_back(folder);
  std::vector<fs::path> items;
  for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) items.push_back(it->path());
  if (ec) return VE_FILE_CANNOT_READ;
  std::sort(items.begin(), items.end());
  std::string base = StoredPathOf(path);
  for (const fs::path& item : items) {
    struct stat st{};
    if (::lstat(item.c_str(), &st) != 0) continue;
    VArchiveEntry entry;
    entry.fStoredPath = base + "/" + item.lexically_relative(path).generic_string();
    entry.fExtra = extra;
    entry.fSource = item.string();
    if (S_ISDIR(st.st_mode)) {
      entry.fFolder = true;
    } else if (S_ISREG(st.st_mode)) {
      entry.fSize = sLONG8(st.st_size);
    } else {
      continue;  // links are not followed out of the folder
    }
    fEntries.push_back(std::move(entry));
  }
  return VE_OK;
}

VError VArchiveStream::Report(sLONG action) {
  if (!fProgress) return VE_OK;
  bool stop = false;
  fProgress(action, fDone, fTotal, stop);
  return stop ? VE_ARCHIVE_STOPPED : VE_OK;
}

VError VArchiveStream::Proceed() {
  if (!fStreamer) return MakeVError(kCOMPONENT_NEXA, 201);
  if (!fStreamer->IsWriting())
    if (VError err = fStreamer->OpenWriting(); err != VE_OK) return err;
  fDone = fTotal = 0;
  for (const VArchiveEntry& entry : fEntries) fTotal += entry.fSize;
  VError err = Report(0);
  if (err == VE_OK) err = _WriteCatalog();
  for (const VArchiveEntry& entry : fEntries)
    if (err == VE_OK && !entry.fFolder) err = _WriteFile(entry);
  if (err == VE_OK) err = Report(3);
  VError closed = fStreamer->IsWriting() ? fStreamer->CloseWriting() : VE_OK;
  return err != VE_OK ? err : closed;
}

VError VArchiveStream::_WriteCatalog() {
  if (fEntries.size() > kMaxEntries) return VE_INVALID_PARAMETER;
  uBYTE head[12];
  std::memcpy(head, kMagic, 4);
  PutLittleEndian(head + 4, kVersion, 4);
  PutLittleEndian(head + 8, fEntries.size(), 4);
  VError err = fStreamer->PutData(head, sizeof head);
  for (const VArchiveEntry& entry : fEntries) {
    if (err != VE_OK) break;
    if (entry.fStoredPath.size() > kMaxText || entry.fExtra.size() > kMaxText) return VE_FILE_BAD_NAME;
    uBYTE kind = entry.fFolder ? kKindFolder : kKindFile;
    err = fStreamer->PutData(&kind, 1);
    if (err == VE_OK) err = PutText(*fStreamer, entry.fStoredPath);
    if (err == VE_OK) err = PutText(*fStreamer, entry.fExtra);
    uBYTE size[8];
    PutLittleEndian(size, uLONG8(entry.fSize), 8);
    if (err == VE_OK) err = fStreamer->PutData(size, 8);
  }
  return err;
}

// Exactly the size the catalog gives: a file that shrank since it was added fails the run.
VError VArchiveStream::_WriteFile(const VArchiveEntry& entry) {
  FD file;
  file.fd = ::open(entry.fSource.c_str(), O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) return VE_FILE_CANNOT_OPEN;
  std::vector<uBYTE> buffer(kChunk);
  Sha256 sha;
  sLONG8 left = entry.fSize;
  while (left > 0) {
    ssize_t n = ::read(file.fd, buffer.data(), size_t(std::min<sLONG8>(left, sLONG8(kChunk))));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return VE_FILE_CANNOT_READ;
    sha.Update(buffer.data(), size_t(n));
    if (VError err = fStreamer->PutData(buffer.data(), size_t(n)); err != VE_OK) return err;
    left -= n;
    fDone += n;
    if (VError err = Report(2); err != VE_OK) return err;
  }
  uBYTE digest[kDigestSize];
  sha.Final(digest);
  return fStreamer->PutData(digest, kDigestSize);
}

// --- reading -------------------------------------------------------------------------------------

VArchiveUnStream::VArchiveUnStream() = default;
VArchiveUnStream::~VArchiveUnStream() = default;

bool VArchiveUnStream::IsSafeStoredPath(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.find('\0') != std::string::npos) return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

VError VArchiveUnStream::Report(sLONG action) {
  if (!fProgress) return VE_OK;
  bool stop = false;
  fProgress(action, fDone, fTotal, stop);
  return stop ? VE_ARCHIVE_STOPPED : VE_OK;
}

VError VArchiveUnStream::Proceed() { return ProceedFile(); }

VError VArchiveUnStream::ProceedCatalog() {
  if (!fStreamer) return MakeVError(kCOMPONENT_NEXA, 201);
  if (!fStreamer->IsReading())
    if (VError err = fStreamer->OpenReading(); err != VE_OK) return err;
  fEntries.clear();
  uBYTE head[12];
  if (VError err = fStreamer->GetData(head, sizeof head); err != VE_OK) return err;
  if (std::memcmp(head, kMagic, 4) != 0 || GetLittleEndian(head + 4, 4) != kVersion) return VE_ARCHIVE_DAMAGED;
  uLONG8 count = GetLittleEndian(head + 8, 4);
  if (count > kMaxEntries) return VE_ARCHIVE_DAMAGED;
  for (uLONG8 i = 0; i < count; ++i) {
    VArchiveEntry entry;
    uBYTE kind = 0;
    if (VError err = fStreamer->GetData(&kind, 1); err != VE_OK) return err;
    if (kind != kKindFile && kind != kKindFolder) return VE_ARCHIVE_DAMAGED;
    if (VError err = GetText(*fStreamer, entry.fStoredPath); err != VE_OK) return err;
    if (VError err = GetText(*fStreamer, entry.fExtra); err != VE_OK) return err;
    uBYTE size[8];
    if (VError err = fStreamer->GetData(size, 8); err != VE_OK) return err;
    uLONG8 bytes = GetLittleEndian(size, 8);
    if (bytes > (uLONG8(1) << 62) || (kind == kKindFolder && bytes != 0)) return VE_ARCHIVE_DAMAGED;
    if (!IsSafeStoredPath(entry.fStoredPath)) return VE_FILE_BAD_NAME;
    entry.fFolder = kind == kKindFolder;
    entry.fSize = sLONG8(bytes);
    entry.fFile = fDestination.empty() ? std::string() : (fs::path(fDestination) / entry.fStoredPath).string();
    fEntries.push_back(std::move(entry));
  }
  fCatalogRead = true;
  return VE_OK;
}

VError VArchiveUnStream::SkipBytes(sLONG8 count) {
  std::vector<uBYTE> buffer(kChunk);
  while (count > 0) {
    size_t n = size_t(std::min<sLONG8>(count, sLONG8(kChunk)));
    if (VError err = fStreamer->GetData(buffer.data(), n); err != VE_OK) return err;
    count -= sLONG8(n);
  }
  return VE_OK;
}

VError VArchiveUnStream::ProceedFile() {
  if (!fCatalogRead)
    if (VError err = ProceedCatalog(); err != VE_OK) return err;
  if (fDestination.empty()) return VE_FOLDER_NOT_FOUND;
  std::error_code ec;
  fs::create_directories(fDestination, ec);
  if (ec) return VE_FILE_CANNOT_CREATE;
  fDone = fTotal = 0;
  for (const VArchiveEntry& entry : fEntries)
    if (entry.fExtract) fTotal += entry.fSize;
  VError err = Report(0);
  for (VArchiveEntry& entry : fEntries) {
    if (err != VE_OK) break;
    entry.fFile = (fs::path(fDestination) / entry.fStoredPath).string();
    if (entry.fFolder) {
      if (!entry.fExtract) continue;
      err = MakeParents(fDestination, entry.fStoredPath + "/x");
      continue;
    }
    err = entry.fExtract ? _ExtractFile(entry) : SkipBytes(entry.fSize + sLONG8(kDigestSize));
  }
  if (err == VE_OK) err = Report(3);
  return err;
}

VError VArchiveUnStream::_ExtractFile(VArchiveEntry& entry) {
  if (VError err = MakeParents(fDestination, entry.fStoredPath); err != VE_OK) return err;
  struct stat st{};
  if (::lstat(entry.fFile.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return VE_FILE_BAD_NAME;
  std::string pending = entry.fFile + ".partial";
  FD file;
  file.fd = ::open(pending.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (file.fd < 0) return VE_FILE_CANNOT_CREATE;
  std::vector<uBYTE> buffer(kChunk);
  Sha256 sha;
  sLONG8 left = entry.fSize;
  VError err = VE_OK;
  while (err == VE_OK && left > 0) {
    size_t n = size_t(std::min<sLONG8>(left, sLONG8(kChunk)));
    err = fStreamer->GetData(buffer.data(), n);
    if (err != VE_OK) break;
    sha.Update(buffer.data(), n);
    for (size_t done = 0; err == VE_OK && done < n;) {
      ssize_t w = ::write(file.fd, buffer.data() + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) err = VE_FILE_CANNOT_WRITE;
      else done += size_t(w);
    }
    left -= sLONG8(n);
    fDone += sLONG8(n);
    if (err == VE_OK) err = Report(2);
  }
  uBYTE stored[kDigestSize], digest[kDigestSize];
  if (err == VE_OK) err = fStreamer->GetData(stored, kDigestSize);
  if (err == VE_OK) {
    sha.Final(digest);
    if (std::memcmp(stored, digest, kDigestSize) != 0) err = VE_ARCHIVE_DAMAGED;
  }
  if (err == VE_OK && ::fsync(file.fd) != 0) err = VE_FILE_CANNOT_WRITE;
  ::close(file.fd);
  file.fd = -1;
  if (err == VE_OK && std::rename(pending.c_str(), entry.fFile.c_str()) != 0) err = VE_FILE_CANNOT_RENAME;
  if (err != VE_OK) std::remove(pending.c_str());
  return err;
}

}  // namespace nexa
