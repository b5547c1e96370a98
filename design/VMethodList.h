#pragma once
// The project method list of a database: its catalogue of project methods, stored as the
// resource 'TPQZ' id 0 of the structure, little-endian:
//   0 marker -1 (16-bit), 2 unused (16-bit), 4 number of records N (32-bit), then N records of
//   76 bytes: 0 the name (length byte then at most 31 characters; see GetMethodRecordName),
//   32 the id of the method's 'CCQZ' code resource, 36 owner, 40 access (32-bit), 44 invisible,
//   45 published SOAP, 46 published WSDL, 47 published web, 48 in the trash, 50 shared,
//   51 published SQL, 52 executed on server (bytes), 53 REST scope, 54 REST table (16-bit).
// An empty list is 84 zero bytes with the marker.
#include <string>
#include <unordered_map>
#include <vector>

#include "design/VMethodInfo.h"
#include "platform/fundus/Kernel.h"
#include "platform/fundus/VString.h"

class VQzDatabase;
class VQzUserLock;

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
  // A new empty list stored under a new 'TPQZ' id of the structure; null when it cannot be.
  static VMethodList* CreateInStructure(VQzDatabase& database);
  // The list of the database's resource chain (its 'TPQZ' of the previous generation, converted):
  // not stored and not editable; empty when the chain has none.
  static VMethodList* OpenFromResourceChain(VQzDatabase& database, nexa::sLONG listID = 0);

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
  // The information of the method at a 1-based position, retained; null outside.
  VMethodInfo* RetainMethodInfoAt(nexa::sLONG position, IQzLanguageDatabase* database) const;
  // The 1-based position of the method of that name (case and diacritics aside); 0 when none.
  nexa::sLONG FindIndexByName(const nexa::VString& name) const;
  // The first shared method at or after the position, which is left on it; null when none is left.
  VMethodInfo* RetainNextSharedMethodInfo(nexa::sLONG& ioPosition, IQzLanguageDatabase* database) const;
  // In list order: the methods named "Compiler_@", and those executed on the server.
  void CollectCompilerMethods(std::vector<nexa::sLONG>& outIds) const;
  void CollectExecutedOnServerMethods(std::vector<nexa::sLONG>& outIds) const;
  bool DeleteMethod(nexa::sLONG id, VQzUserLock* held = nullptr);
  // The record of the method of that code id; null when none.
  const nexa::uBYTE* GetRecordById(nexa::sLONG id) const;
  // Replaces the method's record by another, keeping its name and code id, and saves the list.
  bool SetMethodRecord(nexa::sLONG id, const nexa::uBYTE (&record)[kMethodRecordSize]);
  const std::vector<nexa::uBYTE>& GetBlock() const { return fBlock; }

  // --- changes under the design lock "method_list" ---
  // The lock (a held one that covers the list is shared), after the list was brought up to date
  // with the stored one; null when refused or when the list may not change.
  VQzUserLock* LockList(VQzUserLock* held);
  // Reads the stored list again when its stamp moved since it was read.
  void RefreshIfChanged();
  // The name cut to 31 characters; the code resource is told it changed.
  bool RenameMethod(nexa::sLONG id, const nexa::VString& name);
  // Every field of the record but the name and the code id, under the lock.
  bool ModifyMethod(nexa::sLONG id, const nexa::uBYTE (&record)[kMethodRecordSize], VQzUserLock* held = nullptr);
  // Attribute kinds 1 invisible, 2 web, 3 SOAP, 4 WSDL, 5 shared, 6 trashed, 7 SQL, 8 executed on
  // server: set to the value on every method whose name matches the pattern ("@" wildcard);
  // the ids of those that changed.
  bool SetAttributeOfMatchingMethods(nexa::sLONG kind, bool value, const nexa::VString& pattern,
                                     std::vector<nexa::sLONG>* outIds);
  // In the trash exactly when the name begins with "(". Always false.
  bool UpdateTrashFlags();
  // Methods offered through REST on the table are offered no more. Always false.
  bool ClearRestTable(nexa::sLONG table);
  bool IsEditable() const { return fEditable; }
  nexa::sLONG GetListID() const { return fListID; }

  // The method at the position has a code resource with no bytes: it gets one comment line
  // instead. The list does not change.
  bool RepairEmptyMethodCode(nexa::sLONG position);
  // The method at the position gets new code of one comment line under a new code id, which
  // the record then names; false when the code cannot be stored or the list cannot change.
  bool RecreateMethodCode(nexa::sLONG position, nexa::sLONG& outID);
  // A resource file of the previous generation in the folder: a copy of the code of each method
  // that is neither invisible nor named "unused@", numbered from ioNextID on, and their list as
  // 'TPQZ' 0 (what OpenFromResourceChain reads). False when the file cannot be written.
  bool ExportToResourceFile(const std::string& folder, const std::string& fileName, nexa::sLONG& ioNextID) const;

  // The list of a resource chain (the internal dialog database's): a legacy list converted, not
  // stored and not editable; empty when the chain has none.
  static VMethodList* FromLegacyBlock(std::vector<nexa::uBYTE> legacy);

 private:
  VMethodList(VQzDatabase* database, std::vector<nexa::uBYTE> block);
  static bool IsValidBlock(const std::vector<nexa::uBYTE>& block);
  nexa::sLONG FindPositionById(nexa::sLONG id) const;
  bool Save();
  // Sets one flag byte of the method's record and saves the list.
  bool SetRecordFlag(nexa::sLONG id, size_t offset, bool on);
  // Changes the method's record in the frame below and tells who follows the method; whether
  // the list was stored.
  template <class Change>
  bool ChangeAttributesOf(nexa::sLONG id, Change&& change);

  // The frame of every change: false without the lock (a list that is stored) or when the list
  // may not change; saved and the caches emptied when the change answers true; whether it was
  // stored in outSaved.
  template <class Change>
  bool ChangeUnderLock(VQzUserLock* held, Change&& change, bool* outSaved = nullptr);
  nexa::uBYTE* MutableRecordAt(nexa::sLONG position);
  void TouchCode(nexa::sLONG id);

  VQzDatabase* fDatabase;  // not retained; null for a list that is not stored
  std::vector<nexa::uBYTE> fBlock;
  bool fEditable = true;
  nexa::sLONG fListID = 0;
  std::vector<nexa::sLONG> fTouched;  // methods changed by the change under way (TouchCode)
  nexa::sLONG8 fStamp = 0;
  // What calls ask again and again, answered from memory until the list changes: ids by the
  // names asked for, and the information of the stored list's methods.
  mutable std::unordered_map<std::u16string, nexa::sLONG> fIdByName;
  mutable std::unordered_map<nexa::sLONG, nexa::VRefPtr<VMethodInfo>> fInfoById;
};

// Who follows the project method lists (the explorer's lists, the method editors' panes): told
// after each change a list stored, and after a list read again because it was stored elsewhere,
// with the code id of the one method changed (0: any, a method added or deleted among them).
using MethodListChangeListener = void (*)(VQzDatabase* database, nexa::sLONG methodID);
void SetMethodListChangeListener(MethodListChangeListener listener);

// The database's use of method lists (see VDatabaseServices).
void InstallMethodListServices();

// A list of the previous generation (44-byte records, no header) rewritten in place as a current
// list. Version 15 on keeps the trashed bit, above 15 the shared bit too. False when the block
// cannot grow.
bool ConvertLegacyMethodList(std::vector<nexa::uBYTE>& block, nexa::sLONG version);
// The list block between this machine's order and the other: the words at 0 and 2, the count,
// and in each record the fields at 32, 36, 40 (32-bit) and 54 (16-bit). False for a block too
// short for its count, which is left as it was.
bool SwapMethodListHandle(std::vector<nexa::uBYTE>& block, bool fromForeignOrder);
// The name of a method record. A name the legacy 8-bit set holds is stored in it, as every list
// always stored names; another is stored in UTF-8 (high bit of the length byte set), its bytes
// running on into the reserved bytes 56..75. Cut to 31 characters, and to 51 bytes of UTF-8.
nexa::VString GetMethodRecordName(const nexa::uBYTE* record);
void SetMethodRecordName(nexa::uBYTE* record, const nexa::VString& name);
// The picture of a method in lists: 613 SOAP and WSDL, 611 SOAP, 612 web, 618 not usable, 602.
nexa::sLONG GetMethodIconId(const nexa::uBYTE* record, bool usable);
