#pragma once
// The table context of a subtable field inside the context of its parent table: its records are
// the subrecords of the parent's current record, its selection the subrecord selection kept in
// that subtable value, its position runs over that selection. The parent makes it, keeps it, and
// moves it back to its first subrecord whenever the parent's current record changes.
#include "database/VDBTableContext_dbqz.h"

namespace nexa {
class CDBQzSubtableValue;
}

class VDBTableContext_dbqz_SubTable : public VDBTableContext_dbqz {
 public:
  VDBTableContext_dbqz_SubTable(VDBTableContext_dbqz_Table* parent, VDBQzTableProxy* proxy, nexa::sWORD field);

  nexa::sLONG CountRecordsInTable() override;
  nexa::sLONG GetSelectionCount() override;
  // The parent's record change count in the high 16 bits, the subtable's own below.
  nexa::sLONG GetSelectionChangeCount() override;
  void SelectAllRecords(nexa::sLONG flags) override;
  bool IsPastLastSelected() override;
  bool GotoSelectedRecord(nexa::sLONG index, nexa::sLONG flags) override;
  // A subrecord number is 0-based among all subrecords; the position is kept.
  bool GotoRecordNumber(nexa::sLONG number, nexa::sLONG flags) override;
  bool GotoPastLastSelected() override { return UnloadRecord(false); }
  bool DeleteSelectedRecord(nexa::sLONG index, nexa::sLONG mode) override;
  bool DeleteCurrentRecord(nexa::sLONG mode) override;
  bool AddNewRecord() override;
  bool IsSubTable() const override { return true; }
  void LoadPositionedRecord() override;
  bool IsReadOnly() const override;
  void HoldRecord() override {}
  void ReleaseRecordHold() override {}
  bool IsRecordHeld() const override { return false; }
  // Runs the statement on each selected subrecord in turn; they are written with the parent.
  bool ApplyToSelection(VDBLanguageContext* context, VQzTokens* statement) override;
  bool OrderSelection(VSortLines* lines) override;
  // The subrecords of the parent's current record for which the formula is true become the
  // selection; the destination's sets and named selections are not for subrecords.
  bool QueryByFormulaPerRecord(VDBLanguageContext* context, VQzTokens* formula, nexa::sLONG argumentCount,
                               ValueCell* arguments, VQuerySettings* destination) override;
  // Over the selected subrecords; the selection argument is not used.
  bool ComputeStatistic(nexa::sLONG field, nexa::sLONG kind, nexa::CDBQzSelection* ignored, ValueCell* out) override;

  VDBTableContext_dbqz_Table* GetParent() const { return fParent; }
  nexa::sWORD GetSubtableField() const { return fField; }
  // The subtable value of the parent's current record; null without one.
  nexa::CDBQzSubtableValue* GetSubtableValue() const;
  // Position 1 (nothing loaded) when the value has subrecords, else 0.
  void ResetToFirstSubrecord();

 protected:
  ~VDBTableContext_dbqz_SubTable() override = default;

 private:
  VDBTableContext_dbqz_Table* fParent;  // not retained: the parent keeps this context
  nexa::sWORD fField;
  nexa::uWORD fChangeCount = 0;
};
