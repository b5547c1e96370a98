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

// The bag kind of a structure change notice passed on by the server.
constexpr const char* kQzMessage_StructureChanged = "info_struct";
constexpr const char* kQzMessage_ResourcesFolderChanged = "resources_folder_changed";

// A change of the structure that a client's design tool made and the other clients must show:
// the action (its high 16 bits the group: 0x30000 a table, 0x40000 a method, 0x6000N explorer
// objects, 0x7000N toolbox objects), the object, its group and table, and a detail (for a method:
// 1 database method, 2 project method, 3 trigger, 4 project form method, 5 table form method).
class VStructInfo {
 public:
  VStructInfo() = default;
  VStructInfo(nexa::sLONG action, nexa::sLONG id, nexa::sLONG tableID) : action(action), id(id), table_id(tableID) {}
  virtual ~VStructInfo() = default;

  // Request 70 on the client's connection to its server, waiting for the reply. Only a client of
  // a server has a sender: a standalone database sends nothing and this answers 0.
  nexa::VError Send() const;
  // The five values in order, each swapped when the stream comes from a peer of the other byte
  // order; the first read error ends it.
  nexa::VError ReadFromStream(nexa::VStream* in);
  nexa::VError WriteToStream(nexa::VStream* out) const;
  // "kind" = "info_struct", then "action", "id", "group_id", "table_id", "parameter".
  void WriteToBag(nexa::VValueBag& bag) const;
  // The five attributes; a missing one leaves its field as it is.
  void ReadFromBag(const nexa::VValueBag& bag);
  nexa::VRefPtr<nexa::VValueBag> ToBag() const;

  nexa::sLONG action = 0;
  nexa::sLONG id = 0;
  nexa::sLONG group_id = 0;
  nexa::sLONG table_id = 0;
  nexa::sLONG parameter = 0;
};

// Who sends request 70: installed by a client of a server, absent elsewhere.
using StructInfoSender = nexa::VError (*)(const VStructInfo& info);
void SetStructInfoSender(StructInfoSender sender);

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
