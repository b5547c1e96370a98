#pragma once
// The folder archive: files and folder trees packed into one chain of segment files and
// unpacked again. A compressed header section ('VFFS', the settings and one record per entry)
// comes first; then the data section, each fork behind a 'File' tag, through the compression,
// redundancy and interlacing layers the settings ask for.
#include <memory>
#include <string>
#include <vector>

#include "legacy/toolbox/files/VFileError.h"
#include "legacy/toolbox/streams/VFileStreamCutter.h"

namespace oldbox {

class VFile;

// (data, phase 0 start / 1 after each chunk / 2 end, bytes done low and high, bytes in all
// low and high, out stop): a stop ends the run with 218.
using VFolderArchiveProgress = void (*)(void* data, sLONG phase, uLONG doneLow, uLONG doneHigh, uLONG allLow,
                                        uLONG allHigh, uBYTE* outStop);

class VFileFolderStream : public VObject {
 public:
  static constexpr uLONG kHeaderTag = 0x56464653;  // 'VFFS'
  static constexpr uLONG kFileTag = 0x46696C65;    // 'File'

  VFileFolderStream() = default;
  ~VFileFolderStream() override;
  VFileFolderStream(const VFileFolderStream&) = delete;
  VFileFolderStream& operator=(const VFileFolderStream&) = delete;

  void SetProgressCallback(VFolderArchiveProgress callback, void* data) {
    fProgress = callback;
    fProgressData = data;
  }
  void SetSegmentNamer(VSegmentNamer namer) { fNamer = std::move(namer); }
  // Makes the folder that will hold the archive.
  sWORD SetDestination(const VString& path);
  sWORD SetBasePath(const VString& path);
  sWORD AddFile(const VString& path);
  // Every file below the folder, at all depths, but .DS_Store files.
  sWORD AddFolder(const VString& path);
  // Named as the folder name (its '\' made '/') and the file's name.
  sWORD AddFileAs(const VString& path, const VString& folderName);
  // Takes both files; the resource file may be null.
  sWORD AddFilePair(VFile* dataFile, VFile* resourceFile, const VString& alternateName);
  // Mode 0 none, 1 method 1, 2 method 0; checksums guard the data section's blocks.
  void SetCompression(sLONG mode, bool dataChecksums) {
    fCompressionMode = mode;
    fDataChecksums = dataChecksums;
  }
  void SetRedundancy(sLONG group) { fRedundancy = group > 0 ? group : 0; }
  void SetInterlacing(sLONG step) { fInterlacing = step > 0 ? step : 0; }
  void SetSegmentSize(uLONG bytes) { fSegmentSize = bytes; }
  void SetArchiveType(uLONG type) { fArchiveType = type; }
  void SetArchiveCreator(uLONG creator) { fArchiveCreator = creator; }
  sWORD Write();
  // The first segment's path once written.
  void GetArchivePath(VString& out) const;
  VFileErrorStack& GetErrors() { return fErrors; }

 private:
  bool Progress(sLONG phase);
  sWORD WriteEntry(VStream& header, const std::string& name, VFile& data, VFile* resource, sLONG8 resourceSize,
                   sLONG8* outDataSize);
  sWORD WriteFork(VStream& top, VFile& file, sLONG8 size, std::vector<uBYTE>& buffer);
  std::string NameOfPath(const std::string& path) const;

  uLONG fArchiveType = 0;
  uLONG fArchiveCreator = 0;
  sLONG fVersion = 2;
  sLONG fCompressionMode = 2;
  bool fDataChecksums = true;
  std::unique_ptr<VFile> fArchive;
  std::string fBasePath;
  std::vector<std::string> fFilePaths;
  std::vector<std::string> fFolderRoots;
  std::vector<std::pair<std::string, std::string>> fNamedFiles;  // path, entry name
  struct Pair {
    std::unique_ptr<VFile> data;
    std::unique_ptr<VFile> resource;
    std::string alternateName;
  };
  std::vector<Pair> fPairs;
  sLONG fRedundancy = 0;
  sLONG fInterlacing = 0;
  uLONG fSegmentSize = 0;
  VFolderArchiveProgress fProgress = nullptr;
  void* fProgressData = nullptr;
  uLONG8 fBytesDone = 0;
  uLONG8 fBytesInAll = 0;
  VSegmentNamer fNamer;
  VText fArchivePath;
  VFileErrorStack fErrors;
};

class VFileFolderUnStream : public VObject {
 public:
  explicit VFileFolderUnStream(bool noSegmentDialog = true) : fNoSegmentDialog(noSegmentDialog) {}
  ~VFileFolderUnStream() override;
  VFileFolderUnStream(const VFileFolderUnStream&) = delete;
  VFileFolderUnStream& operator=(const VFileFolderUnStream&) = delete;

  void SetProgressCallback(VFolderArchiveProgress callback, void* data) {
    fProgress = callback;
    fProgressData = data;
  }
  void SetSegmentNamer(VSegmentNamer namer) { fNamer = std::move(namer); }
  // Makes the folder; an empty path only reads and checks the archive.
  sWORD SetDestinationFolder(const VString& path);
  sWORD SetArchiveFile(VFile* file, bool mustExist);
  sWORD SetArchivePath(const VString& path, bool mustExist);
  void SetSeparateResourceFiles(bool separate) { fSeparateResourceFiles = separate; }
  // Entries whose names lead out of the destination (a "..", an absolute name) or through a
  // link that does are left out with 220; a file that cannot be written whole is not left
  // half written. The last status.
  sWORD Extract(bool createOnly = false);

  const std::vector<std::string>& GetTargetPaths() const { return fTargetPaths; }
  const std::vector<std::string>& GetEntryNames() const { return fEntryNames; }
  const std::vector<sLONG8>& GetDataSizes() const { return fDataSizes; }
  const std::vector<sLONG8>& GetResourceSizes() const { return fResourceSizes; }
  const std::vector<std::string>& GetMarkedNames() const { return fMarkedNames; }
  sLONG GetRedundancy() const { return fRedundancy; }
  sLONG GetInterlacing() const { return fInterlacing; }
  bool IsCompressed() const { return fCompressed; }
  VFileErrorStack& GetErrors() { return fErrors; }

 private:
  bool Progress(sLONG phase);
  sWORD ReadHeader(VFileStreamCutter& cutter);
  sWORD ReadData(VFileStreamCutter& cutter, bool createOnly);
  sWORD DropBytes(VStream& top, sLONG8 count, std::vector<uBYTE>& buffer);
  sWORD ExtractFork(VStream& top, const std::string& path, uLONG type, uLONG creator, sLONG8 count,
                    std::vector<uBYTE>& buffer);
  bool InsideDestination(const std::string& folder) const;

  bool fNoSegmentDialog;
  bool fSeparateResourceFiles = true;
  std::string fDestination;
  VFile* fArchive = nullptr;
  bool fOwnsArchive = false;
  std::vector<std::string> fTargetPaths;
  std::vector<std::string> fEntryNames;
  std::vector<std::string> fMarkedNames;
  std::vector<uLONG> fTypes;
  std::vector<uLONG> fCreators;
  std::vector<sLONG8> fDataSizes;
  std::vector<sLONG8> fResourceSizes;
  bool fCompressed = false;
  sLONG fRedundancy = 0;
  sLONG fInterlacing = 0;
  VFolderArchiveProgress fProgress = nullptr;
  void* fProgressData = nullptr;
  uLONG8 fBytesDone = 0;
  uLONG8 fBytesInAll = 0;
  VSegmentNamer fNamer;
  VFileErrorStack fErrors;
};

}  // namespace oldbox
