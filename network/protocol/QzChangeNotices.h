#pragma once
// Changes that one client makes and the others must hear of: a change of the structure and a
// change in the Resources folder. Each reads itself from a request and becomes the value bag of
// a server message; the bag's "kind" names the signal that receives it.
#include "platform/fundus/Kernel.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VValueBag.h"

namespace nexa {
class VStream;
}

constexpr const char* kQzMessage_StructureChanged = "structure_changed";
constexpr const char* kQzMessage_ResourcesFolderChanged = "resources_folder_changed";

// A kind and four data words, as the structure tools write them.
struct VStructInfo {
  nexa::sLONG kind = 0;
  nexa::sLONG data[4] = {0, 0, 0, 0};

  nexa::VError ReadFromStream(nexa::VStream* in);
  nexa::VError WriteToStream(nexa::VStream* out) const;
  // "kind", "change" (the record's kind), "data1" to "data4".
  nexa::VRefPtr<nexa::VValueBag> ToBag() const;
};

// A file of the Resources folder added, changed or removed: the change kind, then the file's
// path relative to the folder.
class VResourceFolderChangeNotification {
 public:
  enum : nexa::sLONG { kAdded = 1, kModified = 2, kRemoved = 3 };

  VResourceFolderChangeNotification() = default;
  VResourceFolderChangeNotification(nexa::sLONG change, const nexa::VString& path) : fChange(change), fPath(path) {}

  nexa::VError ReadFromStream(nexa::VStream* in);
  nexa::VError WriteToStream(nexa::VStream* out) const;
  // "kind", "change", "path".
  void WriteToBag(nexa::VValueBag& bag) const;

  nexa::sLONG GetChange() const { return fChange; }
  const nexa::VString& GetPath() const { return fPath; }

 private:
  nexa::sLONG fChange = 0;
  nexa::VString fPath;
};
