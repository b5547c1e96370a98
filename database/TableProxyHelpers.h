#pragma once
// The free structure helpers the program calls with a table proxy and a field number. Every
// helper accepts a null proxy and then answers 0, null, false or an empty text. Table and field
// numbers are 1-based; field 0 stands for the table. The helpers without a database work on the
// current database.
#include <vector>

#include "database/VDBQzTableProxy.h"
#include "platform/storex/CDBQzSet.h"

class VQzDatabase;

nexa::sLONG CountTables();
nexa::sLONG CountDatabaseTables(VQzDatabase* database);  // table slots, deleted tables included
nexa::sLONG GetFirstTableNumber();
nexa::sLONG GetDatabaseFirstTableNumber(VQzDatabase* database);
nexa::sLONG GetNextTableNumberInCurrent(nexa::sLONG after);
nexa::sLONG GetNextTableNumber(VQzDatabase* database, nexa::sLONG after);
VDBQzTableProxy* GetTableProxy(nexa::sLONG number);
VDBQzTableProxy* GetDatabaseTableProxy(VQzDatabase* database, nexa::sLONG number);
VQzDatabase* GetTableDatabase(const VDBQzTableProxy* proxy);

nexa::sWORD GetTableNumber(const VDBQzTableProxy* proxy);
nexa::sWORD GetRootTableNumber(const VDBQzTableProxy* proxy);
void GetTableName(const VDBQzTableProxy* proxy, nexa::VString& out);
bool IsTableVisibleAndNotTrashed(const VDBQzTableProxy* proxy);
bool IsTableListable(const VDBQzTableProxy* proxy);
nexa::VRefPtr<nexa::CDBQzSet> NewTableEngineSet(const VDBQzTableProxy* proxy);
// The first table, in table order, whose name matches the pattern (wildcards allowed).
nexa::sLONG FindTableNumber(const nexa::VString& pattern);

nexa::sWORD CountFields(const VDBQzTableProxy* proxy);
bool FieldExists(const VDBQzTableProxy* proxy, nexa::sLONG field);
bool IsFieldMissing(const VDBQzTableProxy* proxy, nexa::sLONG field);
void GetFieldName(const VDBQzTableProxy* proxy, nexa::sLONG field, nexa::VString& out);
// The field whose name matches the pattern, searching from the last field down.
nexa::sLONG FindFieldNumber(const VDBQzTableProxy* proxy, const nexa::VString& pattern);
QzValueType GetFieldValueType(const VDBQzTableProxy* proxy, nexa::sLONG field, nexa::sWORD* outLength, int mode);
bool IsSubtableField(const VDBQzTableProxy* proxy, nexa::sLONG field);
VDBQzTableProxy* GetSubtableProxyOfField(const VDBQzTableProxy* proxy, nexa::sLONG field);
VDBQzTableProxy* GetSubtableProxy(VDBQzTableProxy* proxy, nexa::sLONG field);  // field 0: the proxy itself
VDBQzTableProxy* GetSubtableParent(const VDBQzTableProxy* proxy, nexa::sLONG* outField);

// "[Table]", or for a subtable view "[Parent]subtable field".
void GetTableReferenceText(const VDBQzTableProxy* proxy, nexa::VString& out);
// "[Table]field", or for a subtable view "[Parent]subtable field'field"; field 0: the table part.
void GetFieldReferenceText(const VDBQzTableProxy* proxy, nexa::sLONG field, nexa::VString& out);

// A field token of tokenized code: after its kind byte, 16-bit numbers for the field, the table
// (0: the default table), the subtable depth and the subfield.
struct VFieldToken {
  nexa::sWORD field = 0;
  nexa::sWORD table = 0;
  nexa::sWORD depth = 0;
  nexa::sWORD subfield = 0;
  // Reads the four numbers of a kind-3 token, laid out from byte 2 in the program's byte order.
  static VFieldToken Read(const nexa::uBYTE* token);
};
bool ResolveFieldReference(const VFieldToken& token, VDBQzTableProxy* defaultProxy, VDBQzTableProxy** outProxy,
                           nexa::sLONG* outField);

bool IsFieldUnique(const VDBQzTableProxy* proxy, nexa::sLONG field);
bool IsFieldIndexed(const VDBQzTableProxy* proxy, nexa::sLONG field);
bool IsFieldRelationStart(const VDBQzTableProxy* proxy, nexa::sLONG field);
bool IsFieldIndexReachable(const VDBQzTableProxy* proxy, nexa::sLONG field);
bool IsFieldTextFlagged(const VDBQzTableProxy* proxy, nexa::sLONG field);
nexa::VRefPtr<nexa::CDBQzRelation> GetRelationOfField(const VDBQzTableProxy* proxy, nexa::sLONG field);
bool GetRelatedOneField(const VDBQzTableProxy* proxy, nexa::sLONG field, VDBQzTableProxy** outProxy,
                        nexa::sLONG* outField);

void CollectFieldStamps(const VDBQzTableProxy* proxy, std::vector<nexa::sLONG>& out);
void CollectTableStamps(VQzDatabase* database, std::vector<nexa::sLONG>& out);

// Walks the existing tables of a database (the current one when none is given).
class VTableIterator : public nexa::VObject {
 public:
  explicit VTableIterator(VQzDatabase* database = nullptr);
  nexa::sLONG GetTableNumber() const { return fTable; }  // 0 at the end
  VDBQzTableProxy* GetTableProxy() const;
  bool Next();  // false at the end

 private:
  VQzDatabase* fDatabase;
  nexa::sLONG fTable;
};

// The distance in ticks between now and the given tick count.
nexa::uLONG GetTickDistance(nexa::uLONG ticks);

// The toolbox's pattern comparison of a name: '@' stands for any run of characters; case and
// diacritics do not count.
bool NameMatchesPattern(const nexa::VString& name, const nexa::VString& pattern);
