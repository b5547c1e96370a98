#pragma once
// The engine's maintenance object: one structure and its data file opened for checking,
// compacting or repairing, apart from the connections the application uses. Problems and
// progress go to the feedback given at the open; a non-zero answer of the feedback stops the
// operation, which answers that value as its error.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/storex/CDBQzBase.h"

class IDBQz_DataToolsIntf;

namespace nexa {
class DBQzConnection;
}

class VDataFileMaintenance {
 public:
  // The structure is opened read-only; the data file is read through a connection of its own.
  // For a compaction or repair (`exclusive`), the data file is locked against every other user
  // first (kDBErr_FileInUse when the application or another program has it open).
  static std::unique_ptr<VDataFileMaintenance> Open(const std::string& structurePath, const std::string& dataPath,
                                                    bool exclusive, IDBQz_DataToolsIntf* feedback,
                                                    nexa::VError& outErr);
  // Over a base that is open already (the application's own database), for checks only.
  static std::unique_ptr<VDataFileMaintenance> OpenOn(nexa::CDBQzBase* base, IDBQz_DataToolsIntf* feedback,
                                                      nexa::VError& outErr);
  ~VDataFileMaintenance();

  const std::string& GetDataPath() const { return fDataPath; }
  // The journal the data file names, made whole against its folder; empty when none.
  std::string GetJournalFile() const;
  nexa::CDBQzBase* GetBase() const { return fBase.Get(); }

  // The whole file: SQLite's integrity check, then what the structure expects of the file.
  nexa::VError CheckDataSegments();
  nexa::VError CheckStructureElements();          // tables and columns; kDBErr_WrongStructure ends it
  nexa::VError CheckRecordsAndIndexesStructure();  // every index of the structure is in the file
  nexa::VError CheckData();                       // sequence numbers ahead of the records
  nexa::VError CheckAll();                        // all of the above, every table and every index

  std::vector<nexa::sLONG> ListTables(nexa::VError& outErr) const;
  nexa::VString GetTableName(nexa::sLONG table) const;
  // Every record of the table against its fields: kinds, lengths, ranges, subrecords, BLOBs.
  nexa::VError CheckTableRecords(nexa::sLONG table);
  // Indexes are numbered from 1 in the structure's order. kDBErr_NoSuchTable, kDBErr_NoSuchField.
  nexa::VError GetTableIndexes(nexa::sLONG table, std::vector<nexa::sLONG>& out) const;
  nexa::VError GetFieldIndexes(nexa::sLONG table, nexa::sLONG field, std::vector<nexa::sLONG>& out) const;
  nexa::VError GetIndexInfo(nexa::sLONG index, nexa::VString& outName) const;  // kDBErr_NoSuchIndex
  // The index against its table: present, holding every record once, unique where it must be.
  nexa::VError CheckIndex(nexa::sLONG index);

  // Whether the file can be copied as it stands: its integrity check passes (damage is
  // kDBErr_DamagedDataFile; a check that cannot run, its own error).
  nexa::VError PreCompactionCheck();
  // True when the data file names another structure as its owner: its tables are not this one's.
  bool BelongsToAnotherStructure() const;
  // Whether SQLite cannot read the file's first page, which holds its header and the catalogue
  // of its tables (with `checksumOnly`, because the page fails its checksum).
  bool CatalogueUnreadable(bool checksumOnly = false) const;
  // Why the file cannot be checked at all (not a data file, cut short, another structure's), in
  // words, with the error; VE_OK when it can.
  nexa::VError FindWhyNotVerifiable(std::string& outWhy) const;
  // A compacted copy at `target` (which must not exist), checked before it is answered: the
  // same records in every table. The data file is not changed.
  nexa::VError CompactInto(const std::string& target);
  // Called with a repair's new file once written, before it is checked (tests damage it there).
  static void SetOutputHook(void (*hook)(const std::string& target));
  // Called again and again while a compaction writes its copy (tests stop the process there).
  static void SetCopyingHook(void (*hook)(const std::string& target));
  // A new file at `target` with every record that can be read; what cannot be read, subrecords
  // without a parent and later duplicates of a unique key are left out, each reported as a
  // problem of kind kProblemRecordLost. The indexes are built anew, the automatic sequences go
  // on past the records kept, and the new file is checked whole before it is answered.
  nexa::VError RepairInto(const std::string& target);
  // The same, recovering records by their data tables' tags: the records of each data table
  // named in `matching` (data table number to the structure's table number) go into that table,
  // with the columns its fields hold; the data tables left out are reported, each as a problem
  // of kind kProblemRecordLost. `handle` is the analysis the matching was made from
  // (CDBQzBase::AnalyseDataTables); kDBErr_InvalidArgument once released, for an analysis of
  // another file, or for a matching naming a data table it did not find.
  nexa::VError RepairByTagsInto(const std::string& target, const std::map<nexa::sLONG, nexa::sLONG>& matching,
                                nexa::sLONG handle);
  // After a repair: the records the data tables held (-1 when a damaged one could not be
  // counted) and those the new file holds.
  nexa::sLONG8 GetRecordsBeforeRepair() const { return fRecordsBefore; }
  nexa::sLONG8 GetRecordsRepaired() const { return fRecordsRepaired; }
  // The record numbers a repair's walk had to step over: at most that many records were lost
  // there (a count of the damaged table's records, when there is none).
  nexa::sLONG8 GetRecordNumbersSkipped() const { return fRecordsSkipped; }
  // The records a repair kept with a value it cleared or cut, as it did not fit its field.
  nexa::sLONG8 GetRecordsMended() const { return fRecordsMended; }
  // Closes the connection to the data file; the lock stays until the object goes, so that
  // nobody opens the file while the tool exchanges it.
  void Close();

 private:
  VDataFileMaintenance() = default;
  nexa::VError Connect(const std::string& dataPath, bool exclusive);
  nexa::VError BringUpToStructure(const std::string& dataPath);
  // What the structure added since the data file was last written, as texts; empty for none.
  std::vector<std::string> FindSchemaLag(const std::string& dataPath);
  // Tells the lag that could not be brought up and why; answers the error.
  nexa::VError ReportSchemaLag(const std::vector<std::string>& lag, nexa::VError err);
  // `typeText` may name the table as "{TableName}".
  nexa::VError Report(nexa::sLONG type, nexa::sLONG number, nexa::sLONG level, const nexa::VString& text,
                      const char* typeText, const nexa::VString& tableName = nexa::VString());
  nexa::VError Step(const char* title);
  nexa::VError EndStep(nexa::VError err);
  nexa::VError Tick(nexa::sLONG8 current, nexa::sLONG8 total);
  nexa::VError CheckRecordsOf(nexa::sLONG table);
  // `into` (the same name when empty) takes the columns of `name` that it has too.
  nexa::VError CopyTable(nexa::DBQzConnection& target, const std::string& name, bool isData,
                         nexa::sLONG8& done, nexa::sLONG8 total, const std::string& into = std::string());
  nexa::VError Repair(const std::string& target, const std::map<nexa::sLONG, nexa::sLONG>* matching);
  // A copy of the file at `copy` whose first page is made again: its header from what the file's
  // pages show, its catalogue from what the page still holds, each of the structure's tables
  // whose definition cannot be read defined as the structure defines it. `outLost`: the
  // structure's tables the catalogue no longer names.
  nexa::VError MakeCatalogueReadable(const std::string& copy, std::vector<nexa::sLONG>& outLost);
  nexa::VError BuildIndexes(nexa::DBQzConnection& target);
  nexa::VError RaiseSequences(nexa::DBQzConnection& target);
  nexa::VError DropOrphanSubrecords(nexa::DBQzConnection& target);
  nexa::sLONG8 CountAllRecords(bool* outComplete = nullptr) const;
  nexa::sLONG8 CountRecordsIn(nexa::DBQzConnection& file) const;

  nexa::VRefPtr<nexa::CDBQzBase> fBase;
  bool fOwnsBase = false;
  nexa::sLONG8 fRecordsBefore = -1, fRecordsRepaired = -1, fRecordsSkipped = 0, fRecordsMended = 0;
  std::string fDataPath;
  std::unique_ptr<nexa::DBQzConnection> fData;
  int fLockFD = -1;
  IDBQz_DataToolsIntf* fFeedback = nullptr;
};
