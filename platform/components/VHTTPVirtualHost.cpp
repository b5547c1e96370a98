#include "platform/components/VHTTPVirtualHost.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <vector>

#include "platform/components/IHTTPHandlers.h"
#include "platform/components/VHTTPMessage.h"

namespace fs = std::filesystem;

namespace nexa {

namespace {

struct TypeEntry {
  const char* extension;
  const char* type;
};

constexpr TypeEntry kTypes[] = {
    {"html", "text/html"},  {"htm", "text/html"},         {"shtml", "text/html"},        {"shtm", "text/html"},
    {"css", "text/css"},    {"js", "application/javascript"}, {"json", "application/json"}, {"xml", "application/xml"},
    {"txt", "text/plain"},  {"csv", "text/csv"},          {"svg", "image/svg+xml"},      {"png", "image/png"},
    {"jpg", "image/jpeg"},  {"jpeg", "image/jpeg"},       {"gif", "image/gif"},          {"ico", "image/x-icon"},
    {"webp", "image/webp"}, {"pdf", "application/pdf"},   {"zip", "application/zip"},    {"wasm", "application/wasm"},
    {"woff", "font/woff"},  {"woff2", "font/woff2"},      {"mp4", "video/mp4"},          {"xsl", "application/xml"},
};

std::string Extension(const std::string& fileName) {
  size_t dot = fileName.find_last_of('.');
  size_t slash = fileName.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = fileName.substr(dot + 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

int64_t ParseHTTPDate(const std::string& text) {
  std::tm tm {};
  if (!::strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm)) return -1;
  return int64_t(::timegm(&tm));
}

int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int64_t ModificationNanos(const struct stat& st) { return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec; }

// How long the check of a remembered file against the root holds.
constexpr int64_t kStaticCheckMilliseconds = 1000;

}  // namespace

VHTTPVirtualHost::VHTTPVirtualHost(fs::path root, std::string homePage)
    : fRoot(std::move(root)), fHomePage(homePage.empty() ? std::string("index.html") : std::move(homePage)) {
  std::error_code ec;
  fRealRoot = fs::weakly_canonical(fRoot, ec);
  if (ec) fRealRoot = fRoot.lexically_normal();
}

std::string VHTTPVirtualHost::GetMediaTypeForFileName(const std::string& fileName) {
  std::string ext = Extension(fileName);
  for (const TypeEntry& t : kTypes)
    if (ext == t.extension) return t.type;
  return "application/octet-stream";
}

bool VHTTPVirtualHost::IsPageWithTags(const std::string& fileName) {
  std::string ext = Extension(fileName);
  return ext == "shtm" || ext == "shtml";
}

bool VHTTPVirtualHost::IsTextualMediaType(const std::string& type) {
  return type.rfind("text/", 0) == 0 || type.find("json") != std::string::npos ||
         type.find("javascript") != std::string::npos || type.find("xml") != std::string::npos;
}

VError VHTTPVirtualHost::TranslateURLToFilePath(const std::string& urlPath, fs::path& out) const {
  if (urlPath.empty() || urlPath[0] != '/') return MakeHTTPError(400);
  if (urlPath.find('\0') != std::string::npos || urlPath.find('\\') != std::string::npos) return MakeHTTPError(403);
  // Lexical walk: ".." may climb inside the root but never above it.
  std::vector<std::string> parts;
  size_t at = 1;
  while (at <= urlPath.size()) {
    size_t end = urlPath.find('/', at);
    if (end == std::string::npos) end = urlPath.size();
    std::string part = urlPath.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.empty()) return MakeHTTPError(403);
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  fs::path file = fRoot;
  for (const std::string& p : parts) file /= p;
  std::error_code ec;
  if (urlPath.back() == '/' || fs::is_directory(file, ec)) file /= fHomePage;
  // A link inside the root that points outside it is refused as well.
  fs::path real = fs::weakly_canonical(file, ec);
  if (!ec) {
    auto rootText = fRealRoot.native();
    auto realText = real.native();
    if (realText.compare(0, rootText.size(), rootText) != 0 ||
        (realText.size() > rootText.size() && rootText.back() != '/' && realText[rootText.size()] != '/'))
      return MakeHTTPError(403);
  }
  out = file;
  return VE_OK;
}

bool VHTTPVirtualHost::ReadFile(const fs::path& file, int64_t mtime, int64_t size, std::string& out) {
  std::string key = file.native();
  {
    std::lock_guard<std::mutex> lock(fCacheMutex);
    if (fCacheEnabled) {
      auto it = fCache.find(key);
      if (it != fCache.end() && it->second.mtime == mtime && int64_t(it->second.bytes.size()) == size) {
        ++fCacheHits;
        out = it->second.bytes;
        return true;
      }
      ++fCacheMisses;
    }
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  out.resize(size_t(size));
  if (size > 0 && !in.read(out.data(), std::streamsize(size))) return false;
  std::lock_guard<std::mutex> lock(fCacheMutex);
  if (fCacheEnabled && size <= fCacheObjectMax) {
    auto it = fCache.find(key);
    if (it != fCache.end()) {
      fCacheSize -= int64_t(it->second.bytes.size());
      fCache.erase(it);
    }
    if (fCacheSize + size <= fCacheMax) {
      fCache[key] = CachedFile{mtime, out};
      fCacheSize += size;
    }
  }
  return true;
}

VError VHTTPVirtualHost::SendFile(const fs::path& file, VHTTPResponse* response) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return MakeHTTPError(404);
  std::string bytes;
  if (!ReadFile(file, int64_t(st.st_mtime), int64_t(st.st_size), bytes)) return MakeHTTPError(404);
  std::string type = GetMediaTypeForFileName(file.filename().string());
  response->SetContentTypeHeader(type, IsTextualMediaType(type) ? "UTF-8" : "");
  response->GetHeaders().SetHeaderValue(kHTTPHeader_LastModified, FormatHTTPDate(int64_t(st.st_mtime)));
  response->SetBody(std::move(bytes));
  response->SetResponseStatusCode(200);
  response->AllowCompression(IsTextualMediaType(type));
  return VE_OK;
}

VError VHTTPVirtualHost::HandleRequest(VHTTPResponse* response) {
  if (!response) return VE_INVALID_PARAMETER;
  VHTTPRequest* request = response->GetRequest();
  const std::string& method = request->GetMethodName();
  if (method != "GET" && method != "HEAD" && method != "POST") {
    response->GetHeaders().SetHeaderValue(kHTTPHeader_Allow, "GET, HEAD, POST");
    return MakeHTTPError(405);
  }
  const std::string& urlPath = request->GetURLPath();
  VError answered = VE_OK;
  if (AnswerFromStaticEntry(urlPath, response, answered)) return answered;
  fs::path file;
  if (VError err = TranslateURLToFilePath(urlPath, file)) return err;
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return MakeHTTPError(404);
  std::string since;
  if (request->GetHeaders().GetHeaderValue("If-Modified-Since", since) && !IsPageWithTags(file.filename().string())) {
    int64_t when = ParseHTTPDate(since);
    if (when >= 0 && int64_t(st.st_mtime) <= when) {
      response->SetResponseStatusCode(304);
      response->GetHeaders().SetHeaderValue(kHTTPHeader_LastModified, FormatHTTPDate(int64_t(st.st_mtime)));
      return VE_OK;
    }
  }
  VError err = SendFile(file, response);
  if (!err) RememberStaticEntry(urlPath, file);
  return err;
}

bool VHTTPVirtualHost::AnswerFromStaticEntry(const std::string& urlPath, VHTTPResponse* response, VError& result) {
  std::shared_ptr<const StaticEntry> entry;
  {
    std::shared_lock<std::shared_mutex> lock(fStaticMutex);
    auto it = fStatic.find(urlPath);
    if (it == fStatic.end()) return false;
    entry = it->second;
  }
  if (!entry->bytes || SteadyMilliseconds() - entry->checkedAt > kStaticCheckMilliseconds) return false;
  struct stat st {};
  if (::stat(entry->file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != entry->device ||
      st.st_ino != entry->inode || ModificationNanos(st) != entry->mtimeNanos || int64_t(st.st_size) != entry->size)
    return false;
  {
    std::lock_guard<std::mutex> lock(fCacheMutex);
    if (fCacheEnabled) ++fCacheHits;
  }
  VHTTPRequest* request = response->GetRequest();
  std::string since;
  if (!entry->withTags && request->GetHeaders().GetHeaderValue("If-Modified-Since", since)) {
    int64_t when = ParseHTTPDate(since);
    if (when >= 0 && int64_t(st.st_mtime) <= when) {
      response->SetResponseStatusCode(304);
      response->GetHeaders().SetHeaderValue(kHTTPHeader_LastModified, entry->lastModified);
      result = VE_OK;
      return true;
    }
  }
  response->SetContentTypeHeader(entry->mediaType, entry->textual ? "UTF-8" : "");
  response->GetHeaders().SetHeaderValue(kHTTPHeader_LastModified, entry->lastModified);
  response->SetBody(*entry->bytes);
  response->SetResponseStatusCode(200);
  response->AllowCompression(entry->textual);
  result = VE_OK;
  return true;
}

void VHTTPVirtualHost::RememberStaticEntry(const std::string& urlPath, const fs::path& file) {
  // The stamps come from the descriptor the bytes are read from: they belong together.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  auto entry = std::make_shared<StaticEntry>();
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok && int64_t(st.st_size) <= kStaticFileMaxSize) {
    auto bytes = std::make_shared<std::string>(size_t(st.st_size), '\0');
    size_t done = 0;
    while (ok && done < bytes->size()) {
      ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
      if (n <= 0) ok = false;
      else done += size_t(n);
    }
    entry->bytes = std::move(bytes);
  }
  ::close(fd);
  if (!ok) return;
  entry->file = file;
  entry->checkedAt = SteadyMilliseconds();
  entry->device = st.st_dev;
  entry->inode = st.st_ino;
  entry->mtimeNanos = ModificationNanos(st);
  entry->size = int64_t(st.st_size);
  std::string name = file.filename().string();
  entry->mediaType = GetMediaTypeForFileName(name);
  entry->textual = IsTextualMediaType(entry->mediaType);
  entry->withTags = IsPageWithTags(name);
  entry->lastModified = FormatHTTPDate(int64_t(st.st_mtime));
  int64_t size = entry->bytes ? entry->size : 0;
  std::unique_lock<std::shared_mutex> lock(fStaticMutex);
  auto it = fStatic.find(urlPath);
  if (it != fStatic.end()) {
    fStaticBytes -= it->second->bytes ? it->second->size : 0;
    fStatic.erase(it);
  }
  if (fStatic.size() >= kStaticMaxEntries || fStaticBytes + size > kStaticTotalMaxSize) {
    fStatic.clear();
    fStaticBytes = 0;
  }
  fStatic.emplace(urlPath, std::move(entry));
  fStaticBytes += size;
}

sLONG VHTTPVirtualHost::GetStaticEntryCount() const {
  std::shared_lock<std::shared_mutex> lock(fStaticMutex);
  return sLONG(fStatic.size());
}

void VHTTPVirtualHost::SetCache(bool enabled, int64_t maxTotal, int64_t maxObject) {
  std::lock_guard<std::mutex> lock(fCacheMutex);
  fCacheEnabled = enabled;
  fCacheMax = maxTotal;
  fCacheObjectMax = maxObject;
  if (!enabled) {
    fCache.clear();
    fCacheSize = 0;
  }
}

void VHTTPVirtualHost::ClearCache() {
  {
    std::lock_guard<std::mutex> lock(fCacheMutex);
    fCache.clear();
    fCacheSize = 0;
  }
  std::unique_lock<std::shared_mutex> lock(fStaticMutex);
  fStatic.clear();
  fStaticBytes = 0;
}

sLONG VHTTPVirtualHost::GetCacheEntryCount() const {
  std::lock_guard<std::mutex> lock(fCacheMutex);
  return sLONG(fCache.size());
}

std::string VHTTPVirtualHost::GetCacheStatistics() const {
  std::lock_guard<std::mutex> lock(fCacheMutex);
  std::string out = "<cache enabled=\"" + std::string(fCacheEnabled ? "true" : "false") + "\" entries=\"" +
                    std::to_string(fCache.size()) + "\" size=\"" + std::to_string(fCacheSize) + "\" hits=\"" +
                    std::to_string(fCacheHits) + "\" misses=\"" + std::to_string(fCacheMisses) + "\">";
  for (const auto& [path, entry] : fCache)
    out += "<entry size=\"" + std::to_string(entry.bytes.size()) + "\"/>";
  return out + "</cache>";
}

}  // namespace nexa
