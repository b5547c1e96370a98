#include "maintenance/VerifyDataTools.h"

#include "app/base/VQzLocalizationManager.h"
#include "maintenance/VDataFileMaintenance.h"
#include "maintenance/VPseudoResourceVerifyAndFixManager.h"
#include "platform/storex/DBQzErrors.h"

using namespace nexa;

namespace {

VString Localized(sLONG list, sLONG index) {
  VString out;
  GetIndexedStringOrRef(list, index, out);
  return out;
}

}  // namespace

void VerifyDataTools::Note(VError err) {
  if (err != VE_OK) fLastError = err;
}

VError VerifyDataTools::Run() {
  VDataFileMaintenance* m = GetMaintenance();
  fLastError = VE_OK;
  fCouldNotVerify = false;
  if (!IsStructureMode()) {
    // Checks of a file that is none, or another structure's, would each report a consequence.
    std::string why;
    if (VError err = m->FindWhyNotVerifiable(why); err != VE_OK) {
      fCouldNotVerify = true;
      OpenLogStep(Localized(8009, 8));
      ReportErrorText(VString(("The data file cannot be verified: " + why + " (error code " +
                               std::to_string(ErrorCode(err)) + ")").c_str()));
      CloseLogStep();
      return err;
    }
  }
  if (fVerifyAll && !IsStructureMode()) {
    fLastError = m->CheckAll();
  } else {
    OpenLogStep(Localized(8009, 8));
    if (VError err = m->CheckDataSegments(); err != VE_OK) {
      Note(err);
      ReportFailure("The pages of the data file did not pass their check", err);
    }
    if (!IsCanceled() && !IsStructureMode())
      if (VError err = m->CheckStructureElements(); err != VE_OK) {
        Note(err);
        ReportFailure("The tables of the data file do not match the structure", err);
      }
    if (!IsCanceled() && !IsStructureMode())
      if (VError err = m->CheckRecordsAndIndexesStructure(); err != VE_OK) {
        Note(err);
        ReportFailure("The records and indexes of the data file did not pass their check", err);
      }
    CloseLogStep();
    // The design the structure holds: its code, forms and users, only reported here.
    if (!IsCanceled() && IsStructureMode() && GetDatabase())
      VPseudoResourceVerifyAndFixManager(GetDatabase(), this).Verify();
    if (IsCanceled() || IsStructureMode()) {
      ReportDone(0);
    } else if (fLastError != MakeDBError(kDBErr_WrongStructure)) {
      OpenLogStep(Localized(8009, 9));
      Note(m->CheckData());
      CloseLogStep();
      SetObjectKind(4);
      if (!IsCanceled() && fVerifyRecords) VerifyRecords();
      SetObjectKind(8);
      if (!IsCanceled() && fVerifyIndexes) VerifyIndexes();
    }
  }
  if (IsCanceled()) return GetCancelError();
  return fLastError;
}

void VerifyDataTools::VerifyRecords() {
  VDataFileMaintenance* m = GetMaintenance();
  OpenLogStep(Localized(8009, 2));
  std::vector<sLONG> tables = fRecordTables;
  if (tables.empty()) {
    VError err;
    tables = m->ListTables(err);
    if (err != VE_OK) ReportFailure("The tables of the data file cannot be listed", err);
  }
  for (sLONG table : tables) {
    GetFeedback()->SetObjectNumbers(table, 0);
    VString name = m->GetTableName(table);
    OpenLogStep(name);
    VError err = m->CheckTableRecords(table);
    if (err == MakeDBError(kDBErr_TableCheck)) {
      WriteLogWarning(8011, 13, name);
    } else if (IsCanceled()) {
      WriteLogMessage(8011, 19, name);
    } else if (err != VE_OK) {
      // The code and its words.
      const std::string code = std::to_string(ErrorCode(err)) + " (" + GetDataToolErrorText(err) + ")";
      WriteLogMessage(8011, 14, name, VString(code.c_str()));
    }
    Note(IsCanceled() ? VE_OK : err);
    CloseLogStep();
    if (IsCanceled()) break;
    ReportDone(table);
  }
  CloseLogStep();
}

void VerifyDataTools::VerifyIndexes() {
  VDataFileMaintenance* m = GetMaintenance();
  OpenLogStep(Localized(8009, 3));
  std::vector<sLONG> indexes;
  if (!fIndexTables.empty() && !fIndexFields.empty()) {
    const size_t n = std::min(fIndexTables.size(), fIndexFields.size());
    for (size_t i = 0; i < n && !IsCanceled(); ++i) {
      VError err = m->GetFieldIndexes(fIndexTables[i], fIndexFields[i], indexes);
      if (err != VE_OK)
        ReportFailure("The indexes of field " + std::to_string(fIndexFields[i]) + " of table " +
                          m->GetTableName(fIndexTables[i]).ToUTF8() + " (number " + std::to_string(fIndexTables[i]) +
                          ") cannot be read",
                      err);
      else
        VerifyIndexList(indexes);
    }
  } else {
    const bool given = !fIndexTables.empty();
    VError listErr = VE_OK;
    std::vector<sLONG> tables = given ? fIndexTables : m->ListTables(listErr);
    if (listErr != VE_OK) ReportFailure("The tables of the data file cannot be listed", listErr);
    for (sLONG table : tables) {
      if (VError err = m->GetTableIndexes(table, indexes); err != VE_OK) {
        ReportFailure("The indexes of table " + m->GetTableName(table).ToUTF8() + " (number " + std::to_string(table) +
                          ") cannot be listed",
                      err);
        continue;
      }
      VerifyIndexList(indexes);
      if (IsCanceled()) break;
      if (given) ReportDone(table);
    }
  }
  CloseLogStep();
}

void VerifyDataTools::VerifyIndexList(const std::vector<sLONG>& indexes) {
  VDataFileMaintenance* m = GetMaintenance();
  for (sLONG index : indexes) {
    VString name;
    VError err = m->GetIndexInfo(index, name);
    OpenLogStep(name);
    if (err != VE_OK) {
      ReportFailure("Index number " + std::to_string(index) + " cannot be read", err);
    } else {
      GetFeedback()->SetObjectNumbers(index, 0);
      err = m->CheckIndex(index);
      if (err != VE_OK && !IsCanceled()) {
        Note(err);
        ReportFailure("Index " + name.ToUTF8() + " did not pass its check", err);
      }
      if (!IsCanceled()) ReportDone(index);
    }
    CloseLogStep();
    if (IsCanceled()) break;
  }
}
