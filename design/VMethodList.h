#pragma once
// The project method list of a database: its catalogue of project methods, stored as the
// resource 'TPQZ' id 0 of the structure, little-endian:
//   0 marker -1 (16-bit), 2 unused (16-bit), 4 number of records N (32-bit), then N records of
//   76 bytes: 0 the name (length byte then at most 31 characters in the legacy character set),
//   32 the id of the method's 'CCQZ' code resource, 36 owner, 40 access (32-bit), 44 invisible,
//   45 published SOAP, 46 published WSDL, 47 published web, 48 in the trash, 50 shared,
//   51 published SQL, 52 executed on server (bytes), 53 REST scope, 54 REST table (16-bit).
// An empty list is 84 zero bytes with the marker.
#include <string>
#include <unordered_map>
#include <vector>

#include "design/VMethodInfo.h"
#include "platform/fundus/VString.h"

class VQzDatabase;

constexpr size_t kMethodListHeaderSize = 8;
constexpr size_t kMethodRecordSize = 76;
constexpr size_t kMethodRecordCodeID = 32;
constexpr size_t kMethodRecordShared = 50;
constexpr size_t kMethodRecordInvisible = 44;
constexpr size_t kMethodRecordPublishedSOAP = 45;
constexpr size_t kMethodRecordPublishedWSDL = 46;
constexpr size_t kMethodRecordPublishedWeb = 47;
constexpr size_t kMethodRecordTrashed = 48;
constexpr size_t kMethodRecordExecutedOnServer = 52;
constexpr size_t kMethodRecordOwner = 36;
constexpr size_t kMethodRecordAccess = 40;
constexpr size_t kMethodRecordPublishedSQL = 51;
// Offered through REST: the scope (0 for not offered), then the number of the table the method
// belongs to (16-bit).
constexpr size_t kMethodRecordRestScope = 53;
constexpr size_t kMethodRecordRestTable = 54;

class VMethodList : public nexa::VObject {
 public:
  // The list of the database's structure; null when it is missing or not valid (marker, size).
  static VMethodList* Open(VQzDatabase& database, nexa::sLONG listID = 0);
  // A list over a block, not stored (for tests and tools); null when the block is not valid.
  static VMethodList* FromBlock(std::vector<nexa::uBYTE> block);
  static std::vector<nexa::uBYTE> NewEmptyBlock();

  nexa::sLONG CountMethods() const;
  nexa::sLONG FindIdByName(const nexa::VString& name) const;  // 0 when none
  bool GetMethodNameById(nexa::sLONG id, nexa::VString& out) const;
  bool IsShared(nexa::sLONG id) const;
  bool HasSharedMethods() const;
  // The record of the method at a 1-based position; null outside.
  const nexa::uBYTE* GetRecordAt(nexa::sLONG position) const;
  // The code id of the method at that position (1-based); 0 outside.
  nexa::sLONG GetIdAt(nexa::sLONG position) const;

  // Adds a record (name cut to 31 characters; shared as given) and saves the list.
  bool AddMethod(nexa::sLONG id, const nexa::VString& name, bool shared = false);
  // Marks the method as callable through the web server's action URL, and saves the list.
  bool SetAvailableThroughActionURL(nexa::sLONG id, bool available);
  // Marks the method as callable from SQL statements, and saves the list.
  bool SetAvailableThroughSQL(nexa::sLONG id, bool available);
  // A client of an application server calls the method on the server.
  bool SetExecutedOnServer(nexa::sLONG id, bool onServer);
  // Offers the method as a web service, listed in the WSDL or not, and saves the list.
  bool SetPublishedAsWebService(nexa::sLONG id, bool soap, bool wsdl);
  // Offers the method through REST as a method of the table (scope 0: not offered), and saves.
  bool SetRestExposure(nexa::sLONG id, nexa::uBYTE scope, nexa::sWORD table);
  // The code ids of the methods offered through REST, in list order: not in the trash, with a
  // scope and, unless table is 0, belonging to that table.
  void CollectRestMethods(nexa::sLONG table, std::vector<nexa::sLONG>& outIds) const;
  // The information of the method of that code id (a copy of its record), retained; null when
  // the list has no such method.
  VMethodInfo* RetainMethodInfoById(nexa::sLONG id, IQzLanguageDatabase* database) const;
  bool DeleteMethod(nexa::sLONG id);
  // The record of the method of that code id; null when none.
  const nexa::uBYTE* GetRecordById(nexa::sLONG id) const;
  // Replaces the method's record by another, keeping its name and code id, and saves the list.
  bool SetMethodRecord(nexa::sLONG id, const nexa::uBYTE (&record)[kMethodRecordSize]);
  const std::vector<nexa::uBYTE>& GetBlock() const { return fBlock; }

 private:
  VMethodList(VQzDatabase* database, std::vector<nexa::uBYTE> block);
  static bool IsValidBlock(const std::vector<nexa::uBYTE>& block);
  nexa::sLONG FindPositionById(nexa::sLONG id) const;
  bool Save();
  // Sets one flag byte of the method's record and saves the list.
  bool SetRecordFlag(nexa::sLONG id, size_t offset, bool on);

  VQzDatabase* fDatabase;  // not retained; null for a list that is not stored
  std::vector<nexa::uBYTE> fBlock;
  // What calls ask again and again, answered from memory until the list changes: ids by the
  // names asked for, and the information of the stored list's methods.
  mutable std::unordered_map<std::u16string, nexa::sLONG> fIdByName;
  mutable std::unordered_map<nexa::sLONG, nexa::VRefPtr<VMethodInfo>> fInfoById;
};

// The database's use of method lists (see VDatabaseServices).
void InstallMethodListServices();
