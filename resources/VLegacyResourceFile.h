#pragma once
// A resource file in the Macintosh resource-fork layout (big-endian), read whole:
//   header  0 data offset, 4 map offset, 8 data length, 12 map length (32-bit each)
//   map     +24 type list offset, +26 name list offset (16-bit, from the map's start)
//   types   count - 1 (16-bit); per type: code, resource count - 1, reference list offset (from
//           the type list's start)
//   refs    id (16-bit), name offset (0xFFFF: none), attributes (8-bit), data offset (24-bit,
//           from the data's start), 4 reserved bytes
//   data    per resource: length (32-bit), then the bytes
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/fundus/VString.h"

class VLegacyResourceFile : public nexa::VRefCountable {
 public:
  // 0, or -43 when the file is missing, -39 when it is not a resource file.
  static nexa::sWORD Open(const std::string& path, nexa::VRefPtr<VLegacyResourceFile>& out);
  // Reads the layout from bytes; false when they are not a resource file.
  bool Parse(const std::vector<nexa::uBYTE>& bytes);

  const std::string& GetPath() const { return fPath; }
  bool GetResource(nexa::OsType type, nexa::sLONG id, std::vector<nexa::uBYTE>& out, nexa::VString* outName = nullptr) const;
  std::vector<nexa::sLONG> GetResourceIDs(nexa::OsType type) const;

 private:
  struct Entry {
    std::vector<nexa::uBYTE> data;
    nexa::VString name;
  };
  std::string fPath;
  std::map<std::pair<nexa::OsType, nexa::sLONG>, Entry> fResources;
};
