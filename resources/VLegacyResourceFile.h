#pragma once
// A resource file in the Macintosh resource-fork layout (big-endian), read whole:
//   header  0 data offset, 4 map offset, 8 data length, 12 map length (32-bit each)
//   map     +24 type list offset, +26 name list offset (16-bit, from the map's start)
//   types   count - 1 (16-bit); per type: code, resource count - 1, reference list offset (from
//           the type list's start)
//   refs    id (16-bit), name offset (0xFFFF: none), attributes (8-bit), data offset (24-bit,
//           from the data's start), 4 reserved bytes
//   data    per resource: length (32-bit), then the bytes
// Open files get a reference number, as the compatibility layer numbers them; changes stay in
// memory until Update writes the whole file anew (a crash leaves the old or the new file).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fundus/VString.h"

class VLegacyResourceFile : public nexa::VRefCountable {
  struct Entry {
    nexa::sWORD id = 0;
    nexa::VString name;
    std::vector<nexa::uBYTE> data;
    nexa::uBYTE attributes = 0;
  };
  struct Type {
    nexa::OsType code = 0;
    std::vector<Entry> entries;
  };

 public:
  // Errors of the resource layer.
  enum : nexa::sWORD {
    kErrNotFound = -192,       // no such resource
    kErrFileNotFound = -193,   // no such open resource file
    kErrAddFailed = -194,
    kErrRemoveFailed = -196,
    kErrNoMap = -199,          // not a resource file
    kErrWritePermission = -61,
  };

  // Reads a file; 0, or -43 when it is missing, -39 when it is not a resource file. The file
  // gets no reference number: see OpenRef.
  static nexa::sWORD Open(const std::string& path, nexa::VRefPtr<VLegacyResourceFile>& out);
  // Reads the layout from bytes; false (and nothing kept) when they are not a resource file.
  bool Parse(const std::vector<nexa::uBYTE>& bytes);
  // The layout of what the file holds now.
  std::vector<nexa::uBYTE> Flatten() const;
  // Writes an empty resource file; false when it cannot be written.
  static bool CreateEmpty(const std::string& path);

  const std::string& GetPath() const { return fPath; }
  bool IsReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool readOnly) { fReadOnly = readOnly; }

  bool GetResource(nexa::OsType type, nexa::sLONG id, std::vector<nexa::uBYTE>& out, nexa::VString* outName = nullptr) const;
  bool GetNamedResource(nexa::OsType type, const nexa::VString& name, std::vector<nexa::uBYTE>& out,
                        nexa::sWORD* outID = nullptr) const;
  std::vector<nexa::sLONG> GetResourceIDs(nexa::OsType type) const;
  // Types and resources of a type in the order the file holds them, from 1.
  nexa::sWORD CountTypes() const { return nexa::sWORD(fTypes.size()); }
  bool GetIndType(nexa::sLONG index, nexa::OsType& out) const;
  nexa::sWORD CountResources(nexa::OsType type) const;
  bool GetIndexedResource(nexa::OsType type, nexa::sLONG index, std::vector<nexa::uBYTE>& out,
                          nexa::sWORD* outID = nullptr, nexa::VString* outName = nullptr) const;

  // The id and name of the index-th resource of the type, without its data.
  bool GetIndexedResourceInfo(nexa::OsType type, nexa::sLONG index, nexa::sWORD* outID, nexa::VString* outName) const;

  // Adds a resource, or replaces the data and name of the one of that type and id (its
  // attributes stay).
  nexa::sWORD AddResource(nexa::OsType type, nexa::sWORD id, const nexa::VString& name, const void* data, size_t size);
  nexa::sWORD RemoveResource(nexa::OsType type, nexa::sWORD id);
  // The name and attribute bits of a resource; false when the file has none of that type and id.
  bool GetResourceInfo(nexa::OsType type, nexa::sWORD id, nexa::VString* outName, nexa::uBYTE* outAttributes) const;
  // kErrNotFound without such a resource; the changed bit (0x02) is the layer's and never kept.
  nexa::sWORD SetResourceName(nexa::OsType type, nexa::sWORD id, const nexa::VString& name);
  nexa::sWORD SetResourceAttributes(nexa::OsType type, nexa::sWORD id, nexa::uBYTE attributes);
  bool IsChanged() const { return fChanged; }
  // What the file holds and whether it has changes to write, to be put back exactly (the order
  // of its types and resources included) when a change cannot be written.
  class Saved {
    friend class VLegacyResourceFile;
    std::vector<Type> types;
    bool changed = false;
  };
  Saved Save() const;
  void Restore(Saved saved);
  // Writes the pending changes; 0 when there were none.
  nexa::sWORD Update();

  // A file's own resource types between the file's big-endian order and the machine's:
  // (direction 1 file to machine, 0 machine to file; type; size; data) -> true when it knew the
  // type. The procedure registered on an open file is called on the copy of every resource read
  // from it and on every resource added to it before it is kept; null removes it. False when no
  // open file has that reference number.
  using SwapProc = bool (*)(int32_t direction, uint32_t type, int32_t size, void* data);
  static bool SetSwapProc(nexa::sWORD ref, SwapProc proc);
  // Removes the procedure from every file it was registered on (its code is going away).
  static void ForgetSwapProc(SwapProc proc);
  SwapProc GetSwapProc() const { return fSwapProc; }

  // The process's open resource files, by reference number (never 0 or -1).
  nexa::sWORD GetRefNum() const { return fRefNum; }
  static nexa::sWORD OpenRef(VLegacyResourceFile* file);
  static VLegacyResourceFile* FromRefNum(nexa::sWORD ref);
  static nexa::sWORD FindOpenPath(const std::string& path);
  // Forgets the reference number (its pending changes are not written).
  static void CloseRef(nexa::sWORD ref);
  // The layer's current resource file (-1: none).
  static nexa::sWORD CurResFile();
  static void UseResFile(nexa::sWORD ref);
  // The last Resource Manager error, which the resource commands clear or set; the compatibility
  // layer's ResError answers it too.
  static nexa::sWORD ResError();
  static void SetResError(nexa::sWORD error);

 private:
  Entry* FindEntry(nexa::OsType type, nexa::sWORD id);
  // The copy handed out, turned to the machine's order by the file's procedure.
  void CopyOut(nexa::OsType type, const std::vector<nexa::uBYTE>& data, std::vector<nexa::uBYTE>& out) const;
  Type* FindType(nexa::OsType type);
  const Type* FindType(nexa::OsType type) const;

  std::string fPath;
  std::vector<Type> fTypes;
  nexa::sWORD fRefNum = -1;
  bool fReadOnly = true;
  bool fChanged = false;
  SwapProc fSwapProc = nullptr;
};
