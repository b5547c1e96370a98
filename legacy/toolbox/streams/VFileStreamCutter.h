#pragma once
// One byte sequence written into a chain of segment files of bounded size and read back. Each
// segment starts with 'VFSC', the archive's id and its number; the first takes the name
// X.part001.ext when it overflows, the next ones X.part002.ext and on. Closing remembers where
// the pass stopped, so that the next open of the same kind goes on from there.
#include <functional>
#include <memory>

#include "legacy/toolbox/streams/VStream.h"
#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

class VFile;
class VFileStream;

// (base path, base name, extension, in/out path, segment number, rename first) -> status. With
// number 0 it is told the path of the first segment opened for reading.
using VSegmentNamer = std::function<sWORD(VString& basePath, VString& baseName, const VString& extension,
                                          VString& ioPath, sLONG number, bool renameFirst)>;
// Asked where a missing segment is (the expected path); true with the path chosen.
using VSegmentLocator = std::function<bool(const VString& expected, VString& chosen)>;

class VFileStreamCutter : public VStream {
 public:
  static constexpr uLONG kTag = 0x56465343;  // 'VFSC'

  // The first segment stays the caller's; a size of 0 is 2 GiB.
  VFileStreamCutter(VFile* firstSegment, uLONG segmentSize);
  ~VFileStreamCutter() override;
  VFileStreamCutter(const VFileStreamCutter&) = delete;
  VFileStreamCutter& operator=(const VFileStreamCutter&) = delete;

  QZ_TOOLBOX_STREAM_TRANSFER_OVERRIDES;
  sLONG GetSize() override { return -2; }
  sLONG GetPos() override { return -2; }
  QZ_TOOLBOX_STREAM_UNPLACED_OVERRIDES;

  virtual sWORD GetSegmentName(VString& outPath, bool renameFirst);

  void SetSegmentType(uLONG type) { fSegmentType = type; }
  void SetSegmentCreator(uLONG creator) { fSegmentCreator = creator; }
  void SetSegmentNamer(VSegmentNamer namer) { fNamer = std::move(namer); }
  void SetNoSegmentDialog(bool none) { fNoSegmentDialog = none; }
  const VText& GetFirstSegmentPath() const { return fFirstSegmentPath; }
  sLONG GetSegmentNumber() const { return sLONG(fSegmentNumber); }
  // The program's way to ask the user for a missing segment; none answers "not found".
  static void SetSegmentLocator(VSegmentLocator locator);

 private:
  sWORD Fail(sWORD status);
  sWORD NextSegmentForWriting();
  sWORD NextSegmentForReading();
  void DropSegment();

  VFile* fSegmentFile;
  bool fOwnsSegmentFile = false;
  uLONG fSegmentCreator = 0;
  uLONG fSegmentType = 0;
  VText fLastPath;
  uLONG fLastClose = 0;
  sLONG8 fSavedPosition = 0;
  std::unique_ptr<VFileStream> fSegmentStream;
  VText fBasePath;
  VText fBaseName;
  VText fExtension;
  uLONG fArchiveId;
  uLONG fSegmentNumber = 1;
  sLONG8 fSegmentSize;
  sLONG8 fSegmentFill = 0;
  uLONG fState = 0;
  VText fFirstSegmentPath;
  VSegmentNamer fNamer;
  bool fNoSegmentDialog = false;
  // What reading learnt of the first segment: its size (every segment but the last has it) and
  // whether its name carries a segment number (the archive was split); -1 before.
  sLONG8 fFirstSegmentSize = -1;
  bool fFirstSegmentNumbered = false;
};

}  // namespace oldbox
