#pragma once
// Pseudo-resources in a file of the program's own resource format, in the byte order of the
// machine that wrote it (recognised from the version code):
//   header   0 version ('DDUV', 'DDUX', 'DDUY'; 'DDUW' reads as 'DDUX'), 4 logical end, 8 map
//            position, 12 page directory position, 16 map length, 20..35 zeros
//   blocks   of 64 bytes; a 512-byte bitmap page per 256 KB (bit set: block in use), found
//            through the page directory (32-bit positions)
//   map      type count (16-bit); per type: entry count (16-bit), type (32-bit), entries of 20
//            bytes (4 unused, position, length = data + 8, attributes 16, id 16, stamp 32)
//   data     'DF' (16-bit), type (32-bit), id (16-bit), then the bytes
// Names are the resource 'NAM#' 128 of the same file. Every count and position read from a file
// is checked against the bytes present before it is used.
#include <map>
#include <string>
#include <vector>

#include "resources/CPseudoResContainer.h"

class CPseudoResFile : public CPseudoResContainer {
 public:
  static constexpr nexa::OsType kVersionU = nexa::MakeOsType('D', 'D', 'U', 'U');
  static constexpr nexa::OsType kVersionV = nexa::MakeOsType('D', 'D', 'U', 'V');
  static constexpr nexa::OsType kVersionW = nexa::MakeOsType('D', 'D', 'U', 'W');
  static constexpr nexa::OsType kVersionX = nexa::MakeOsType('D', 'D', 'U', 'X');
  static constexpr nexa::OsType kVersionY = nexa::MakeOsType('D', 'D', 'U', 'Y');
  // Attribute word of an entry.
  static constexpr nexa::uWORD kAttrLocked = 0x8000, kAttrPurgeable = 0x4000, kAttrChanged = 0x2000,
                               kAttrWasPurgeable = 0x1000, kAttrProtected = 0x0800, kAttrSecondKey = 0x0400;

  CPseudoResFile(const std::string& path, bool readOnly, CPseudoResManager* manager = nullptr);

  // Writes a new empty file in the machine's byte order, or the other one; 0 or -36.
  static nexa::sWORD CreateFile(const std::string& path, bool nativeOrder);

  using CPseudoResContainer::GetResource;
  using CPseudoResContainer::GetResourceStamp;

  nexa::sWORD Open(bool addToChain, bool second) override;
  QZ_PSEUDO_RES_WRITE_OVERRIDES;
  Handle GetResourceNames(nexa::OsType type) override;
  std::vector<nexa::sLONG> GetResourceIDs(nexa::OsType type) const override;
  std::vector<nexa::OsType> GetResourceTypes() const override;
  nexa::sLONG GetResourceSize(nexa::OsType type, nexa::sLONG id) override;
  nexa::OsType GetTypeAt(nexa::sLONG index) override;
  Handle GetResource(nexa::OsType type, nexa::sLONG id, nexa::sWORD* outError) override;
  QZ_PSEUDO_RES_HANDLE_OVERRIDES;
  Handle GetResourceList() override;
  nexa::sWORD ChangedResource(Handle h) override;
  bool HasResource(nexa::OsType type, nexa::sLONG id) const override;
  nexa::sLONG PurgeResources(nexa::sLONG bytesWanted, nexa::sLONG level) override;
  void Close(bool save) override;
  bool OwnsHandle(Handle h) override;
  bool IsResourceProtected(Handle h) override;
  nexa::uWORD GetResourceAttributesAt(nexa::OsType type, nexa::sLONG index, nexa::sLONG& outID) override;
  QZ_PSEUDO_RES_COUNT_OVERRIDES;
  Handle GetDuplicateResources(PseudoResProgress progress, void* userData) override;
  bool CheckIntegrity(PseudoResProgress progress, void* userData) override;
  nexa::OsType GetContainerKind() const override;
  bool SetResourceState(Handle h, nexa::sLONG operation) override;

  nexa::sLONG IndexOfType(nexa::OsType type) const;  // 1-based; 0 when absent
  // Writes what changed; true when nothing failed.
  bool Flush();

  nexa::sWORD GetLastError() const { return fLastError; }
  nexa::OsType GetVersion() const { return fVersion; }
  nexa::sLONG GetLogicalEnd() const { return fLogicalEnd; }
  nexa::sLONG GetMapPosition() const { return fMapPosition; }
  nexa::sLONG GetMapLength() const { return fMapLength; }
  nexa::sLONG GetDirectoryPosition() const { return fDirectoryPosition; }
  // The file position of an entry's data block; -1 when absent.
  nexa::sLONG GetDataPosition(nexa::OsType type, nexa::sLONG id) const;
  // Scrambles (or unscrambles: the same operation) the whole 32-bit words of protected data.
  static void ScrambleData(nexa::uLONG stamp, bool secondKey, nexa::uBYTE* data, size_t size);

 protected:
  ~CPseudoResFile() override;

 private:
  struct Entry {
    Handle handle = nullptr;
    nexa::sLONG position = 0;
    nexa::sLONG length = 0;
    nexa::uWORD attributes = 0;
    nexa::sWORD id = 0;
    nexa::uLONG stamp = 0;
  };
  struct TypeBlock {
    nexa::OsType type;
    std::vector<Entry> entries;
  };
  struct Page {
    std::vector<nexa::uBYTE> bits;
    bool changed = false;
  };

  Entry* FindEntry(nexa::OsType type, nexa::sLONG id, size_t* outType = nullptr, size_t* outIndex = nullptr);
  const Entry* FindEntry(nexa::OsType type, nexa::sLONG id) const;
  Entry* FindEntryOfHandle(Handle h, nexa::OsType* outType = nullptr);
  // Loads an entry's data (when not held) and counts the access; null when it cannot be read.
  Handle ReadEntryData(nexa::OsType type, Entry& entry, bool reloadEmpty);
  nexa::sLONG AllocateBlocks(nexa::sLONG size);
  void FreeBlocks(nexa::sLONG position, nexa::sLONG size);
  Page* GetBitmapPage(nexa::sLONG page);
  void SetBlock(nexa::sLONG block, bool used, std::vector<nexa::sLONG>* createdPages);
  bool WriteAt(nexa::sLONG position, const void* data, size_t size);
  bool ReadAt(nexa::sLONG position, void* data, size_t size) const;
  bool WriteChangedResources();
  bool WriteMap();
  nexa::sLONG MapLength() const;
  void CloseFile();
  Entry& NewEntry(nexa::OsType type);
  nexa::uLONG NowSeconds() const;
  // The names resource in the machine's order, loaded; null when the file has none.
  Handle GetNames();
  // A resource's name on its way into the names resource. PrepareName does all that can fail
  // (the name's conversion, the room for its record) and learns whether the stored name differs;
  // CommitName then only puts the record in place, and CancelName gives the room back.
  struct NameChange {
    Handle names = nullptr;  // the names resource, grown when the record is new
    Handle fresh = nullptr;  // a names resource of its own when the file had none
    nexa::OsType type = 0;
    size_t oldSize = 0;
    size_t group = size_t(-1), record = size_t(-1);
    nexa::uBYTE bytes[34] = {};  // id, then the name as a 32-byte length-prefixed field
    bool needed = false;
  };
  nexa::sWORD PrepareName(nexa::OsType type, nexa::sLONG id, const nexa::VString& name, NameChange& change);
  nexa::sWORD CommitName(NameChange& change);
  void CancelName(NameChange& change);
  nexa::uWORD Get16(const nexa::uBYTE* p) const;
  nexa::uLONG Get32(const nexa::uBYTE* p) const;
  void Put16(nexa::uBYTE* p, nexa::uWORD v) const;
  void Put32(nexa::uBYTE* p, nexa::uLONG v) const;

  std::string fPath;
  int fFile = -1;
  nexa::sLONG fLogicalEnd = 0, fMapPosition = 0, fDirectoryPosition = 0, fMapLength = 0;
  std::vector<nexa::uLONG> fDirectory;
  std::map<nexa::sLONG, Page> fPages;
  std::vector<TypeBlock> fTypes;
  bool fMapChanged = false;
  bool fDirectoryChanged = false;
  nexa::OsType fVersion = kVersionX;
  nexa::sWORD fLastError = 0;
  nexa::uLONG fOpenTime = 0;
};
