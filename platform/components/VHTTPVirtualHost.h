#pragma once
// The static side of a web project: the HTML root folder, the home page, the media types by
// extension, and the answer of a file. Paths never leave the root folder.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "platform/fundus/Kernel.h"

namespace nexa {

class VHTTPResponse;

class VHTTPVirtualHost {
 public:
  VHTTPVirtualHost(std::filesystem::path root, std::string homePage);

  const std::filesystem::path& GetRoot() const { return fRoot; }
  const std::string& GetHomePage() const { return fHomePage; }

  // The file of a URL path (already percent-decoded): the home page for a path ending in "/".
  // 'HTTP' 403 for a path that leaves the root (or holds a NUL or a backslash), 404 for none.
  VError TranslateURLToFilePath(const std::string& urlPath, std::filesystem::path& out) const;
  // The default handler: GET and HEAD of a file (Last-Modified, If-Modified-Since), else 405.
  VError HandleRequest(VHTTPResponse* response);
  // Loads a file into the answer with its media type; 'HTTP' 404 when it cannot be read.
  VError SendFile(const std::filesystem::path& file, VHTTPResponse* response);

  // Media type of a file name by its extension ("application/octet-stream" when unknown);
  // pages with tags are those whose media type the program processes (.shtm, .shtml).
  static std::string GetMediaTypeForFileName(const std::string& fileName);
  static bool IsPageWithTags(const std::string& fileName);
  static bool IsTextualMediaType(const std::string& mediaType);

  // The static answers: a URL path's file, checked against the root, with its stamps (device,
  // inode, modification time, size), media type and, for small files, its bytes. A request stats
  // the file once; a changed stamp reads it again, and the check against the root (which follows
  // links) is made again after a second.
  sLONG GetStaticEntryCount() const;
  static constexpr int64_t kStaticFileMaxSize = 262144;
  static constexpr int64_t kStaticTotalMaxSize = 33554432;
  static constexpr size_t kStaticMaxEntries = 4096;

  // The small-file cache: files up to maxObject bytes, maxTotal bytes in all.
  void SetCache(bool enabled, int64_t maxTotal, int64_t maxObject);
  void ClearCache();
  sLONG GetCacheEntryCount() const;
  std::string GetCacheStatistics() const;

 private:
  struct CachedFile {
    int64_t mtime = 0;
    std::string bytes;
  };
  bool ReadFile(const std::filesystem::path& file, int64_t mtime, int64_t size, std::string& out);
  struct StaticEntry {
    std::filesystem::path file;
    int64_t checkedAt = 0;  // steady clock, milliseconds
    dev_t device = 0;
    ino_t inode = 0;
    int64_t mtimeNanos = 0;
    int64_t size = -1;
    std::shared_ptr<const std::string> bytes;  // null for a file too large to keep
    std::string mediaType, lastModified;
    bool textual = false, withTags = false;
  };
  // The file's answer from the static entries; false when the request goes the long way.
  bool AnswerFromStaticEntry(const std::string& urlPath, VHTTPResponse* response, VError& result);
  void RememberStaticEntry(const std::string& urlPath, const std::filesystem::path& file);

  std::filesystem::path fRoot;
  std::filesystem::path fRealRoot;
  std::string fHomePage;
  mutable std::mutex fCacheMutex;
  bool fCacheEnabled = false;
  int64_t fCacheMax = 0, fCacheObjectMax = 0, fCacheSize = 0;
  int64_t fCacheHits = 0, fCacheMisses = 0;
  std::map<std::string, CachedFile> fCache;
  mutable std::shared_mutex fStaticMutex;
  std::unordered_map<std::string, std::shared_ptr<const StaticEntry>> fStatic;
  int64_t fStaticBytes = 0;
};

}  // namespace nexa
