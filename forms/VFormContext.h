#pragma once
// A form in use in a process: the form of a table (or a project form) loaded from its definition
// for display, entry or printing. VFormListContext is the context of a list form, sousrec the
// list form of a table's records.
//
// The interpreter keeps a block's form context untyped; it is always one of these.
#include "platform/fundus/VObject.h"

class calcblock;
class VCurrentForm;
class VDBLanguageContext;
class VDBQzTableProxy;
class VQzDatabase;

class VFormContext : public nexa::VObject {
 public:
  VFormContext(VQzDatabase* database, VDBLanguageContext* context, VDBQzTableProxy* table, nexa::sLONG flags);
  ~VFormContext() override;
  VFormContext(const VFormContext&) = delete;
  VFormContext& operator=(const VFormContext&) = delete;

  VQzDatabase* GetDatabase() const { return fDatabase; }
  VDBLanguageContext* GetLanguageContext() const { return fLanguageContext; }
  VDBQzTableProxy* GetTable() const { return fTable; }
  nexa::sLONG GetFlags() const { return fFlags; }

  // Reads the form's definition (its 'FOQZ' resource in the structure or the database's
  // resource files, an IFF 'FORM' block); false when the form is unknown. The load flags are
  // the form runtime's.
  bool LoadFormFromReference(const VCurrentForm& form, nexa::sLONG flags, nexa::sLONG pageFlags, nexa::sLONG options);
  bool IsLoaded() const { return fFormKey != 0; }
  // The form's size in pixels; 0 by 0 until the layout of the definition is read.
  void GetSize(nexa::sWORD* outWidth, nexa::sWORD* outHeight) const;

 protected:
  void SetSize(nexa::sWORD width, nexa::sWORD height);

 private:
  VQzDatabase* fDatabase;              // not retained
  VDBLanguageContext* fLanguageContext;  // not retained
  VDBQzTableProxy* fTable;
  nexa::sLONG fFlags;
  nexa::sLONG fFormKey = 0;
  nexa::sWORD fWidth = 0;
  nexa::sWORD fHeight = 0;
};

class VFormListContext : public VFormContext {
 public:
  using VFormContext::VFormContext;

  // The row being shown or edited, from 0; -1 when none.
  nexa::sLONG GetCurrentRowIndex() const { return fCurrentRow; }
  void SetCurrentRowIndex(nexa::sLONG row) { fCurrentRow = row; }
  // A row entered in the list and not validated yet.
  bool HasPendingEntry() const { return fPendingEntry; }
  void BeginPendingEntry() { fPendingEntry = true; }
  // Drops the pending entry without saving it; false when there was none.
  bool CancelPendingEntry(nexa::sLONG mode);

 private:
  nexa::sLONG fCurrentRow = -1;
  bool fPendingEntry = false;
};

// The list form of a table's records.
class sousrec : public VFormListContext {
 public:
  using VFormListContext::VFormListContext;
};

// The block's form context; null when it runs outside a form.
VFormContext* GetBlockFormContext(const calcblock* block);
