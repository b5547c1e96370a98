#pragma once
// The controller of a form shown for entry in a process: it drives the form's window and knows
// the list that the form shows.
#include "platform/fundus/VObject.h"

class calcblock;
class VDBLanguageContext;
class VDBQzTableProxy;
class VFormContext;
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

 private:
  VQzDatabase* fDatabase;  // not retained
  VDBLanguageContext* fLanguageContext;
  VDBQzTableProxy* fTable;
  nexa::sLONG fKind;
  nexa::uBYTE fState = 0;
  VFormContext* fOwnList = nullptr;      // not owned
  VFormContext* fSubformList = nullptr;  // not owned
  nexa::sLONG fCurrentRow = 0;
};

// The controller of the block's form; null outside a form shown for entry.
saisierec* GetBlockFormController(const calcblock* block);
