#pragma once
// A file with a Mac type and creator, an optional open descriptor and the list of the errors its
// system calls met. Positions and sizes are 64-bit.
#include "legacy/toolbox/files/VPath.h"
#include "platform/vuzorere/MacFiles.h"

namespace oldbox {

class VFileStream;
class VFile;

// Asked after a file that was open for writing has closed; false refuses it (215).
class VFileClosingHook {
 public:
  virtual ~VFileClosingHook() = default;
  virtual bool ConfirmClose(VFile& file) = 0;
};

class VFile : public VPath {
 public:
  // The extension flag 1 keeps the extension apart from the name whatever the type.
  explicit VFile(const VString& path, uLONG type = 0, uLONG creator = 0, sLONG extensionFlag = 0);
  VFile(const UniChar* path, uLONG type, uLONG creator, sLONG extensionFlag);
  VFile(const uBYTE* pstring, sLONG charSet, uLONG type, uLONG creator, sLONG extensionFlag);
  VFile(const char* text, sLONG charSet, uLONG type, uLONG creator, sLONG extensionFlag);
  VFile(const VPath& folder, const VString& name, uLONG type, uLONG creator, sLONG extensionFlag);
  VFile(const VFile& other);
  // From the compatibility layer's file record: its path from the layer (empty when the
  // layer knows no such folder).
  VFile(const vuzorere::FSSpec& spec, uLONG type, uLONG creator);
  ~VFile() override;

  void GetFullPath(VString& out) const override { GetPathWithExtension(out); }
  VFolder* GetParentFolder() const override;
  bool IsFolder() const override { return false; }
  bool KeepsExtension() const override;

  virtual sLONG ReadAt(void* buffer, sLONG* ioCount, sLONG8 position);
  virtual sLONG Read(void* buffer, sLONG* ioCount);
  virtual sLONG Write(const void* buffer, sLONG count);
  virtual sLONG WriteAt(const void* buffer, sLONG count, sLONG8 position);
  sLONG ReadAt(void* buffer, sLONG count, sLONG8 position) { return ReadAt(buffer, &count, position); }

  // Permission 1 read, 2 write, 3 read and write, 4 shared read and write, 0 the best there
  // is. The file has one fork of bytes: the fork is accepted and ignored.
  sLONG Open(sLONG permission, sLONG fork = 0);
  // A replacing file whose bytes did not all reach the disk does not take the old one's place:
  // it is dropped and the close answers the first error.
  sLONG Close(bool reportNotOpen = false);
  // Told by a writer over this file that some of its bytes were lost (code the reason): a
  // replacing file is then dropped at the close.
  void NoteFailedWrite(sLONG code) {
    if (fFailedWrite == 0) fFailedWrite = code;
  }
  // Closes a file made by Create and takes it back: a replacing file is dropped and the old one
  // stays, a new one is deleted.
  void AbandonCreate();
  // Leaves the new file open for reading and writing. Replacing an existing file writes the
  // new one aside; it takes the old one's place when it closes, so the old file stays whole
  // until then.
  sLONG Create(bool replace);
  sLONG Delete();
  // The name replaces the last component; an item already there is not replaced.
  sLONG Rename(const VString& newName);
  sLONG Flush();
  sLONG8 GetPosition() const { return IsOpen() ? fPosition : -1; }
  sLONG SetPosition(sLONG8 position);
  sLONG MovePosition(sLONG8 delta);
  // -1 when the file is missing; 0 for the resource fork.
  sLONG8 GetSize(sLONG fork = 0);
  sLONG SetSize(sLONG8 size);
  sLONG AttachStream(VFileStream* stream);
  VFileStream* GetAttachedStream() const { return fStream; }
  void SetClosingHook(VFileClosingHook* hook, bool owned);
  // Takes or lets go of a descriptor opened elsewhere (read only); the file never closes it.
  sLONG AttachRefNum(int descriptor);
  sLONG DetachRefNum();
  sLONG CopyTo(const VString& destination, bool replace, sLONG fork);
  sLONG CopyToFile(VFile& destination, bool replace, sLONG fork);
  sLONG CopyFromFile(VFile& source, bool replace);
  // Without a file-type map no type is text.
  bool IsTextType() const { return false; }

  uLONG GetType() const { return fType; }
  uLONG GetCreator() const { return fCreator; }
  void SetType(uLONG type) { fType = type; }
  void SetCreator(uLONG creator) { fCreator = creator; }
  VFileErrorStack& GetErrors() { return fErrors; }
  bool IsOpen() const { return fState >= kPathOpenRead && fDescriptor >= 0; }
  int GetDescriptor() const { return fDescriptor; }

  // A new file holding an empty resource map (288 bytes).
  sLONG CreateWithResourceMap(bool keepOpen, bool replace);
  // The file time in 100-nanosecond units since 1601 (0 on failure); the date and time in
  // local time. Creation is the status change here.
  sLONG8 GetCreationDate(VDate* date, VHour* time) const;
  sLONG8 GetModificationDate(VDate* date, VHour* time) const;
  // Shortcuts are symbolic links; chains end after 40 links.
  bool IsShortcut();
  VPath* ResolveShortcut();
  sLONG CreateShortcutTo(const VPath& target);
  // An alias record (4096, kind 0, the full path in UTF-16 and a zero), the caller owns it.
  VHandle NewAliasHandle() const;
  static VPath* ResolveAliasHandle(VHandle handle);
  // The type and creator in the item's "user.AFP_AfpInfo" attribute; a file system without
  // attributes counts as success. 0 or -1.
  static sLONG WriteTypeAndCreator(const std::string& path, uLONG type, uLONG creator, bool* outWritten);
  static bool ReadTypeAndCreator(const std::string& path, uLONG* outType, uLONG* outCreator);
  sLONG GetVolumeSpace(sLONG8* outFree, sLONG8* outTotal);
  // The layer's file record of the file: 0, -43 when the file is missing (the record is
  // still made), -120 when its folder is.
  sLONG GetFileSpec(vuzorere::FSSpec* out) const;

  // The file code of an errno, with the error pushed onto the list (0 becomes -1 unless
  // allowed).
  sLONG ReportSystemError(int error, bool allowZero = false);

 private:
  void Init(uLONG type, uLONG creator, sLONG extensionFlag);
  sLONG OpenNative(sLONG permission);
  // Puts a file written aside in the place of the one it replaces.
  sLONG FinishReplace();
  sLONG CopyLoop(VFileStream& from, VFileStream& to, sLONG8 count);
  static sLONG8 FileTimeOf(sLONG kind, const std::string& path, VDate* date, VHour* time);

  uLONG fType = 0;
  uLONG fCreator = 0;
  VFileClosingHook* fHook = nullptr;
  VFileStream* fStream = nullptr;
  bool fHookOwned = false;
  sLONG fExtensionFlag = 0;
  VFileErrorStack fErrors;
  int fDescriptor = -1;
  bool fBorrowedDescriptor = false;
  sLONG8 fPosition = 0;
  sLONG fFailedWrite = 0;  // the first write that failed since the file was opened or made
  std::string fAsidePath;  // where a created file is written until it closes
  bool fAsideReplaces = false;  // it takes an existing file's place
};

// An alias record of the item: 4096, the kind (0 file, 1 folder), its full path in UTF-16 and a
// zero, in native byte order; the caller owns it.
VHandle NewPathAliasRecord(const VPath& item, sWORD kind);

}  // namespace oldbox
