#pragma once
// The log of a legacy data import, "DataConversion_Log.log": step lines, and the errors met,
// record errors of one code gathered into runs of consecutive record numbers per table.
#include <array>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/fundus/VFilePath.h"
#include "platform/fundus/VString.h"

// The records of one table that met one error code: the run still growing and the last one
// closed. A run whose first number is 0 is empty.
struct VImportError {
  nexa::sLONG8 openFirst = 0, openLast = 0;
  nexa::sLONG8 closedFirst = 0, closedLast = 0;
};

class VImportLog;

class VImportTableStatus {
 public:
  VImportTableStatus(nexa::sWORD table, nexa::sLONG8 slots, const nexa::VString& tableName)
      : fTable(table), fSlots(slots), fTableName(tableName) {}
  nexa::sWORD GetTable() const { return fTable; }
  // The names its field lines give: the table's fields (field 1 first) and, by the number of a
  // subtable field, the fields of its subtable. A field without a name is given its number.
  void SetFieldNames(std::vector<nexa::VString> fields, std::map<nexa::sLONG, std::vector<nexa::VString>> subtableFields) {
    fFieldNames = std::move(fields);
    fSubtableFieldNames = std::move(subtableFields);
  }
  // Field `field` of the table, or with `subtableField` the field of that subtable field's
  // subrecords ("qty of Lines").
  nexa::VString DescribeField(nexa::sLONG field, nexa::sLONG subtableField) const;
  void LogRecordError(VImportLog& log, nexa::sLONG code, nexa::sLONG8 record);
  // Closes and writes every open run, in code order.
  void Flush(VImportLog& log);
  void WriteHeadingIfPending(VImportLog& log);

 private:
  void WriteRun(VImportLog& log, nexa::sLONG code, nexa::sLONG8 first, nexa::sLONG8 last);

  nexa::sWORD fTable;
  nexa::sLONG8 fSlots;
  nexa::VString fTableName;
  std::vector<nexa::VString> fFieldNames;
  std::map<nexa::sLONG, std::vector<nexa::VString>> fSubtableFieldNames;
  bool fHasErrors = false;
  bool fHeadingPending = true;
  std::array<VImportError, 35> fErrors{};  // code 1000 + k at k - 1
};

class VImportLog {
 public:
  VImportLog();
  ~VImportLog();
  // Lines are dropped when the file cannot be made; the error flag still works.
  void Open(const nexa::VFilePath& file);
  // The error line of `code` added at the end of the log `file` (made when missing), when it holds
  // none yet: for what stopped the conversion outside the import's own run.
  // `detail` says more beside the code's message (where a full volume is).
  static void AppendError(const nexa::VFilePath& file, nexa::sLONG code, const std::string& detail = std::string());
  void WriteStep(const nexa::VString& text);
  void WriteEndStep();
  void Flush();
  void LogError(nexa::sLONG code, const std::string& detail = std::string());
  void LogRecordError(nexa::sLONG code, nexa::sLONG8 record);
  // `subtableField`: the subtable field whose subrecords `field` belongs to, 0 when it is a
  // field of the table.
  void LogFieldError(nexa::sLONG code, nexa::sLONG8 subrecord, nexa::sLONG8 record, nexa::sLONG field,
                     nexa::sLONG subtableField = 0);
  // An engine error: its component and code, the field it names ([field]table) if any.
  void LogEngineError(nexa::VError error, const nexa::VString& fieldName, const nexa::VString& tableName);
  // Takes over the table status (flushing the one it replaces); null removes it.
  void SetTableStatus(std::unique_ptr<VImportTableStatus> status);
  void Close();
  // The log's text in a dialog, when errors were logged.
  void ShowDetails();

  bool HasErrors() const { return fHasErrors; }
  const nexa::VFilePath& GetFile() const { return fFile; }
  void WriteLine(const nexa::VString& text);
  void NoteError() { fHasErrors = true; }

 private:
  nexa::VFilePath fFile;
  std::unique_ptr<std::ofstream> fStream;
  bool fHasErrors = false;
  std::unique_ptr<VImportTableStatus> fStatus;
};

// The text of a localized template of the import (list 1200) filled with the bag's values.
nexa::VString FormatImportText(nexa::sLONG index, const std::vector<std::pair<const char*, nexa::VString>>& values);
// The message of an import error code (list 1201).
nexa::VString ImportErrorMessage(nexa::sLONG code);

// Shows a log's text to the user: the details dialog "FDDetails" once the program's dialogs
// installed it; until then (and headless) the dialog responder is asked.
using VImportLogPresenter = void (*)(const nexa::VString& text);
void SetImportLogPresenter(VImportLogPresenter presenter);
void AskImportLogDetails(const nexa::VString& text);

// Sends one error to the log's writer for its code (none without a log): record errors with a
// = the record number, field errors with a = the subrecord, b = the record and the field (a
// field of the subrecords of `subtableField` when that is not 0).
void ReportImportError(VImportLog* log, nexa::sLONG code, nexa::OsType component, nexa::sLONG8 a, nexa::sLONG8 b,
                       nexa::sLONG field, nexa::sLONG subtableField = 0);
