#pragma once
// The lowest layer of a backup archive: it owns the files on disk, writes the 20-byte archive
// header ('BK07', compression method, redundancy N, interlacing K, next segment number) at the
// start of the first file, and cuts the archive into segment files of at most the segment size
// (the header included): NAME, NAME.1, NAME.2 ...
//
// While writing, every file goes to a temporary name beside its own; Commit renames them once the
// whole archive is written, the first file last, so a file under an archive's name is always
// complete. Discard removes them.
#include <string>
#include <vector>

#include "platform/fundus/VStream.h"

class VArchiveCutter : public nexa::VStream {
 public:
  static constexpr nexa::sLONG kHeaderSize = 20;
  static constexpr const char* kPendingSuffix = ".partial";

  VArchiveCutter(std::string folder, std::string name);
  ~VArchiveCutter() override;

  nexa::sLONG GetCompression() const { return fCompression; }
  void SetCompression(nexa::sLONG method) { fCompression = method; }
  nexa::sLONG GetRedundancy() const { return fRedundancy; }
  void SetRedundancy(nexa::sLONG n) { fRedundancy = n; }
  nexa::sLONG GetInterlacing() const { return fInterlacing; }
  void SetInterlacing(nexa::sLONG k) { fInterlacing = k; }
  nexa::sLONG8 GetSegmentSize() const { return fSegmentSize; }
  void SetSegmentSize(nexa::sLONG8 size) { fSegmentSize = size; }
  // The permissions the archive's files are created with (the umask still applies).
  void SetFileMode(unsigned mode) { fMode = mode; }
  bool HasHeader() const { return fHasHeader; }

  // Reads the header of the first file into the fields above; a file that does not begin with
  // 'BK07' as written sets nothing.
  nexa::VError ReadHeader();

  // After a successful close for writing: the files under their own names.
  nexa::VError Commit();
  void Discard();
  // The final paths of the files written, the first one first.
  const std::vector<std::string>& GetWrittenFiles() const { return fWritten; }

 protected:
  QZ_STREAM_TRANSFER_OVERRIDES;
  nexa::sLONG8 DoGetSize() override { return 0; }
  nexa::VError DoSetSize(nexa::sLONG8) override;
  nexa::VError DoFlush() override;

 private:
  std::string PathOf(nexa::uLONG segment) const;
  nexa::VError OpenFile(nexa::uLONG segment, bool writing);
  nexa::VError CloseFile();
  nexa::VError WriteRaw(const nexa::uBYTE* data, size_t count);
  nexa::VError FlushBuffer();
  nexa::VError WriteHeader();
  nexa::VError ReadRaw(nexa::uBYTE* data, size_t count, size_t* outRead);

  std::string fFolder;
  std::string fName;
  int fFD = -1;
  unsigned fMode = 0644;
  bool fWriting = false;
  nexa::uLONG fSegment = 0;      // 0 the first file, then 1, 2 ...
  nexa::sLONG8 fFilePos = 0;     // position in the current file
  std::vector<nexa::uBYTE> fBuffer;
  size_t fBuffered = 0;          // writing: bytes waiting; reading: bytes held
  size_t fBufferNext = 0;        // reading: next byte held
  nexa::sLONG8 fSegmentSize = 0;
  nexa::sLONG fCompression = 0;
  nexa::sLONG fRedundancy = 0;
  nexa::sLONG fInterlacing = 0;
  nexa::uLONG fNextSegment = 1;
  bool fHasHeader = false;
  std::vector<std::string> fWritten;
};
