#pragma once
// Files and folders laid out in one byte stream and read back: the writer adds them and writes a
// catalog followed by their contents into a stream it is given; the reader reads the catalog,
// lets the caller choose, and extracts into a folder.
//
// Stream form, little-endian: "QZAC", version (32-bit, 1), entry count (32-bit); per entry its
// kind (byte: 1 file, 2 folder), stored path and extra text (each a 32-bit length and UTF-8
// bytes; stored paths use "/" and are relative), size (64-bit, 0 for a folder); then the contents
// of the files in catalog order, each followed by the SHA-256 of its bytes.
#include <functional>
#include <string>
#include <vector>

#include "platform/fundus/VObject.h"

namespace nexa {

class VStream;

// Progress of a run: action 0 a session of known total begins, 1 one of unknown length, 2
// progress, 3 the end. Setting stop asks the run to stop (it answers kVE_ARCHIVE_STOPPED).
using VArchiveProgressCallBack = std::function<void(sLONG action, sLONG8 current, sLONG8 total, bool& stop)>;

constexpr VError VE_ARCHIVE_STOPPED = MakeVError(kCOMPONENT_NEXA, 206);
constexpr VError VE_ARCHIVE_DAMAGED = MakeVError(kCOMPONENT_NEXA, 207);

class VArchiveEntry {
 public:
  const std::string& GetStoredPath() const { return fStoredPath; }
  const std::string& GetExtra() const { return fExtra; }
  const std::string& GetFile() const { return fFile; }  // where it is or will be extracted
  bool IsFolder() const { return fFolder; }
  sLONG8 GetSize() const { return fSize; }
  bool GetExtractFlag() const { return fExtract; }
  void SetExtractFlag(bool extract) { fExtract = extract; }

 private:
  friend class VArchiveStream;
  friend class VArchiveUnStream;
  std::string fStoredPath;
  std::string fExtra;
  std::string fFile;
  std::string fSource;  // writing: the file read
  bool fFolder = false;
  sLONG8 fSize = 0;
  bool fExtract = true;
};

class VArchiveStream : public VObject {
 public:
  VArchiveStream();
  ~VArchiveStream() override;

  void SetDestinationFile(const std::string& path) { fDestination = path; }
  const std::string& GetDestinationFile() const { return fDestination; }
  // Later additions are stored by their path from this folder (by their name when outside it).
  void SetRelativeFolderSource(const std::string& folder) { fRelativeSource = folder; }
  void SetProgressCallBack(VArchiveProgressCallBack callBack) { fProgress = std::move(callBack); }
  const VArchiveProgressCallBack& GetProgressCallBack() const { return fProgress; }
  // VE_FILE_NOT_FOUND when the file or folder is missing. A folder brings everything it holds
  // (symbolic links and special files left out), each entry with the folder's extra text.
  VError AddFile(const std::string& path, const std::string& extra = std::string());
  // The file under a stored path of the caller's (relative, as IsSafeStoredPath wants it).
  VError AddFileAs(const std::string& path, const std::string& storedPath, const std::string& extra = std::string());
  VError AddFolder(const std::string& path, const std::string& extra = std::string());
  void SetStreamer(VStream* stream) { fStreamer = stream; }  // not owned
  const std::vector<VArchiveEntry>& GetEntries() const { return fEntries; }

  // Writes the catalog and the files into the streamer (opened for writing when it is not).
  virtual VError Proceed();

 protected:
  virtual VError _WriteCatalog();
  virtual VError _WriteFile(const VArchiveEntry& entry);
  VStream* GetStreamer() const { return fStreamer; }

 private:
  std::string StoredPathOf(const std::string& path) const;
  VError Report(sLONG action);

  std::string fDestination;
  std::string fRelativeSource;
  VArchiveProgressCallBack fProgress;
  VStream* fStreamer = nullptr;
  std::vector<VArchiveEntry> fEntries;
  sLONG8 fDone = 0;
  sLONG8 fTotal = 0;
};

class VArchiveUnStream : public VObject {
 public:
  VArchiveUnStream();
  ~VArchiveUnStream() override;

  virtual void SetSourceFile(const std::string& path) { fSource = path; }
  const std::string& GetSourceFile() const { return fSource; }
  virtual void SetDestinationFolder(const std::string& folder) { fDestination = folder; }
  const std::string& GetDestinationFolder() const { return fDestination; }
  virtual void SetStreamer(VStream* stream) { fStreamer = stream; }
  virtual void SetProgressCallBack(VArchiveProgressCallBack callBack) { fProgress = std::move(callBack); }

  // Extracts everything.
  virtual VError Proceed();
  // Reads the catalog (the streamer opened for reading when it is not). Every length and count is
  // checked; a stored path that is absolute or climbs out with ".." is refused.
  virtual VError ProceedCatalog();
  // Extracts the entries whose flag is set, each file checked against its digest and renamed
  // into place only when whole; a path through a symbolic link under the destination is refused.
  virtual VError ProceedFile();
  virtual std::vector<VArchiveEntry>& GetCatalog() { return fEntries; }

  // Whether a stored path may be extracted: relative, "/"-separated, no empty, "." or ".." part.
  static bool IsSafeStoredPath(const std::string& path);

 protected:
  virtual VError _ExtractFile(VArchiveEntry& entry);
  VStream* GetStreamer() const { return fStreamer; }
  bool HasCatalog() const { return fCatalogRead; }

 private:
  VError Report(sLONG action);
  VError SkipBytes(sLONG8 count);

  std::string fSource;
  std::string fDestination;
  VArchiveProgressCallBack fProgress;
  VStream* fStreamer = nullptr;
  std::vector<VArchiveEntry> fEntries;
  bool fCatalogRead = false;
  sLONG8 fDone = 0;
  sLONG8 fTotal = 0;
};

}  // namespace nexa
