#pragma once
// The record chooser: when following a relation finds several related records, the user picks one
// in the dialog "Select Record" of the dialog database, one line per record (the values of one or
// two fields, at most 1,000 lines). The lines come through the engine's collection interface:
// the engine hands each value of a range of records to an object that implements it.
#include "forms/input/RecordChooserSource.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VValue.h"

class DialQzRec;
class VTree;

// One list item a record: the first field's text, then "  (" the second's ")" when it is not
// empty; the row (from 1) is the item's reference.
class VCollectionRecordChooser : public DBQzCollectionManager {
 public:
  VCollectionRecordChooser(VTree* list, bool secondField) : fList(list), fSecondField(secondField) {}
  nexa::sLONG8 ReserveRows(nexa::sLONG, bool) override { return 0; }
  nexa::sLONG GetRowCount() const override { return 0; }
  nexa::sLONG GetColumnCount() const override { return fSecondField ? 2 : 1; }
  bool TakesRawValues() const override { return false; }
  nexa::sLONG8 PutCellValue(nexa::sLONG row, nexa::sLONG column, const nexa::VValue* value) override;
  // The engine takes the value-by-value path: the raw and append paths are refused.
  nexa::sLONG8 PutRawCellValue(nexa::sLONG, nexa::sLONG, const void*) override;
  nexa::sLONG8 AppendCellValue(nexa::sLONG, const nexa::VValue*) override;
  nexa::uLONG GetCollectionKind() const override { return 0; }

 private:
  VTree* fList;  // not owned
  bool fSecondField;
  nexa::VString fLine;
};

constexpr nexa::sLONG kRecordChooserMaxLines = 1000;

// The dialog; true with the chosen record's position (from 1) when one was chosen, else false and 0.
bool ChooseRecord(const QzRecordChooserSource& source, nexa::sLONG8* outPosition);
// A double click on the record list accepts the dialog. Whether it did.
bool RecordChooserEventFilter(DialQzRec* record, const nexa::VString& hitObject, bool doubleClick);
