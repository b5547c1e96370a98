#pragma once
// Writing and reading backup and journal archives: the toolbox archive stream over the archive's
// layers (compression, redundancy, interlacing, segment files), stacked in that order from the
// top. The reader stacks what the archive's header names, whatever the current settings are.
#include <memory>
#include <vector>

#include "platform/fundus/VArchiveStream.h"

class VArchiveCutter;

class VArchiveStreamWrapper : public nexa::VArchiveStream {
 public:
  VArchiveStreamWrapper();
  ~VArchiveStreamWrapper() override;

  nexa::sLONG fCompression = 0;  // 0 none, 1 LZ3A, 2 AR
  nexa::sLONG fRedundancy = 0;   // data blocks per group, 0 off
  nexa::sLONG fInterlacing = 0;  // K, 0 off
  nexa::sLONG8 fSegmentSize = 0; // bytes, 0 one file
  unsigned fFileMode = 0644;     // permissions of the files written

  // Builds the stack and writes. The archive appears under its name only when the whole of it
  // was written; an archive already there is never replaced (VE_FILE_ALREADY_EXISTS). A failed
  // or stopped run leaves no file behind.
  nexa::VError Proceed() override;
  // The files written (the first one first), once Proceed succeeded.
  std::vector<std::string> GetWrittenFiles() const;
  // What the archive of the files added takes on disk, all its files together, found by writing
  // it nowhere: what a destination needs free for it. Shows no progress.
  nexa::VError MeasureSize(nexa::sLONG8& outBytes);

 private:
  void DeleteStack();
  std::vector<std::unique_ptr<nexa::VStream>> fLayers;  // the segmenting layer first
  VArchiveCutter* fCutter = nullptr;
};

class VArchiveUnStreamWrapper : public nexa::VArchiveUnStream {
 public:
  VArchiveUnStreamWrapper();
  ~VArchiveUnStreamWrapper() override;

  nexa::VError Proceed() override;
  nexa::VError ProceedCatalog() override;
  nexa::VError ProceedFile() override;

 private:
  void DeleteStack();
  std::vector<std::unique_ptr<nexa::VStream>> fLayers;
};
