#pragma once
// Checks a data file through the engine's maintenance object: the file as a whole, then the
// records of the tables and the indexes, table by table and index by index, each in a step of
// the log.
#include <vector>

#include "maintenance/GenericDataTools.h"

class VerifyDataTools : public GenericDataTools {
 public:
  VerifyDataTools(const std::string& structurePath, const std::string& dataPath)
      : GenericDataTools(structurePath, dataPath, nullptr) {}

  const char* GetOperationName() const override { return "Verify"; }
  nexa::sLONG GetOperationKind() const override { return 1; }
  nexa::VError Run() override;

  void SetVerifyRecords(bool on) { fVerifyRecords = on; }
  void SetVerifyIndexes(bool on) { fVerifyIndexes = on; }
  void SetVerifyAll(bool on) { fVerifyAll = on; }
  bool GetVerifyRecords() const { return fVerifyRecords; }
  bool GetVerifyIndexes() const { return fVerifyIndexes; }
  bool GetVerifyAll() const { return fVerifyAll; }
  // Tables whose records are checked (none: all); (table, field) pairs whose indexes are checked.
  void AddRecordsTable(nexa::sLONG table) { fRecordTables.push_back(table); }
  void AddIndexField(nexa::sLONG table, nexa::sLONG field) {
    fIndexTables.push_back(table);
    fIndexFields.push_back(field);
  }
  // The run found a file it could not check at all: its error is the method's, not an answer.
  bool CouldNotVerify() const { return fCouldNotVerify; }

 private:
  void VerifyRecords();
  void VerifyIndexes();
  void VerifyIndexList(const std::vector<nexa::sLONG>& indexes);
  void Note(nexa::VError err);

  bool fVerifyRecords = false;
  bool fVerifyIndexes = false;
  bool fVerifyAll = false;
  std::vector<nexa::sLONG> fRecordTables;
  std::vector<nexa::sLONG> fIndexTables;
  std::vector<nexa::sLONG> fIndexFields;
  nexa::VError fLastError = 0;
  bool fCouldNotVerify = false;
};
