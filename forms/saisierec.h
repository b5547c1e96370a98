#pragma once
// The controller of a form shown for entry in a process: it drives the form's window and knows
// the list that the form shows.
#include "platform/fundus/VObject.h"

class calcblock;
class VDBLanguageContext;
class VDBQzTableProxy;
class VFormContext;
class VObjectRecord;
class VQzDatabase;

class saisierec : public nexa::VObject {
 public:
  saisierec(VQzDatabase* database, VDBLanguageContext* context, VDBQzTableProxy* table, nexa::sLONG kind);
  ~saisierec() override;
  saisierec(const saisierec&) = delete;
  saisierec& operator=(const saisierec&) = delete;

  VQzDatabase* GetDatabase() const { return fDatabase; }
  VDBLanguageContext* GetLanguageContext() const { return fLanguageContext; }
  VDBQzTableProxy* GetTable() const { return fTable; }
  nexa::sLONG GetKind() const { return fKind; }
  // Set while the controller runs its own steps; commands leave its list alone then.
  nexa::uBYTE GetStateByte() const { return fState; }
  void SetStateByte(nexa::uBYTE state) { fState = state; }
  // The list that the controller shows: the list of the subform being edited, else its own;
  // null when none.
  VFormContext* GetListContext() const;
  void SetOwnListContext(VFormContext* list) { fOwnList = list; }
  void SetSubformListContext(VFormContext* list) { fSubformList = list; }
  nexa::sLONG GetCurrentRow() const { return fCurrentRow; }
  void SetCurrentRow(nexa::sLONG row) { fCurrentRow = row; }

  // --- the entry that the form objects take part in ---
  // The form shown for entry (not owned).
  VFormContext* GetFormContext() const { return fFormContext; }
  void SetFormContext(VFormContext* context) { fFormContext = context; }
  // The record of the object that has the focus; null when none.
  VObjectRecord* GetCurrentObject() const { return fCurrentObject; }
  void SetCurrentObject(VObjectRecord* record) { fCurrentObject = record; }
  // The object that receives the mouse while a button is held (it holds the capture); answers
  // whether the object now receives it.
  nexa::VObject* GetTrackingObject() const { return fTrackingObject; }
  bool SetTrackingObject(nexa::VObject* object);
  // Values typed in query-by-example mode are criteria, not checked.
  bool IsQueryByExample() const { return fQueryByExample; }
  void SetQueryByExample(bool flag) { fQueryByExample = flag; }
  bool IsEntryEnabled() const { return fEntryEnabled; }
  void SetEntryEnabled(bool flag) { fEntryEnabled = flag; }
  // The record being edited (-3 a new record).
  nexa::sLONG GetEditedRecord() const { return fEditedRecord; }
  void SetEditedRecord(nexa::sLONG record) { fEditedRecord = record; }

  // Flags the objects set and test while events run.
  nexa::sLONG validationNesting = 0;  // validations running
  nexa::sLONG commitFlag = 0;         // the commit mode while event 20 runs
  nexa::sLONG eventNesting = 0;       // form events running
  bool leaving = false;               // while event 14 runs
  bool focusChanged = false;
  bool needsUpdate = false;
  bool lastClickDouble = false;
  bool noCheck = false;               // entries are stored without their checks

 private:
  VQzDatabase* fDatabase;  // not retained
  VDBLanguageContext* fLanguageContext;
  VDBQzTableProxy* fTable;
  nexa::sLONG fKind;
  nexa::uBYTE fState = 0;
  VFormContext* fOwnList = nullptr;      // not owned
  VFormContext* fSubformList = nullptr;  // not owned
  nexa::sLONG fCurrentRow = 0;
  VFormContext* fFormContext = nullptr;
  VObjectRecord* fCurrentObject = nullptr;
  nexa::VObject* fTrackingObject = nullptr;  // not retained: an object of the shown form
  bool fQueryByExample = false;
  bool fEntryEnabled = true;
  nexa::sLONG fEditedRecord = -3;
};

// The controller of the block's form; null outside a form shown for entry.
saisierec* GetBlockFormController(const calcblock* block);
