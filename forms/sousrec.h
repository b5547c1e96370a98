#pragma once
// The context of a list subform: the records of a table related to the parent form's record
// (the many side of a relation to the parent's table), or the subrecords of one of its subtable
// fields, shown as a list inside the parent form
// at the subform object's place. Its controller is the parent's: the list's events reach the
// subform's form method, then the parent's. A record added from it is related to the parent's
// record before its detail form shows.
#include "forms/VFormListContext.h"

class VDBBaseContext;
class saisierec;
class VSubformRecord;

class sousrec : public VFormListContext {
 public:
  sousrec(saisierec* controller, VFormContext* parent, VSubformRecord* object, VDBQzTableProxy* table);
  ~sousrec() override;

  VFormContext* GetParentContext() const { return fParent; }
  VSubformRecord* GetSubformRecord() const { return fObject; }
  // The field of the list's table that names the parent's record, and the parent's field it
  // names; 0 when the list's table is not related to the parent's.
  nexa::sLONG GetLinkField() const { return fLinkField; }
  nexa::sLONG GetParentField() const { return fParentField; }
  // The rows become the records related to the parent's current record when that record is
  // another one than last time (or when forced): whether they changed.
  bool FollowParentRecord(bool force);
  // The rows are the subrecords of a subtable field of the parent's record.
  bool IsSubtableList() const;

  bool PrepareRowRecord(nexa::sLONG row, bool modify) override;
  bool PrepareNewRecord() override;

 protected:
  void FormLoaded(nexa::sWORD geometry[23]) override;

 private:
  VDBTableContext* GetParentTableContext() const;
  void ChooseDetailForm();

  // The parent's table context while the list's records relate to it: its record, the one the
  // parent form shows, is held so that loading or creating a row, whose link may load its
  // parent automatically, never replaces it (with another record, or with none for a row not
  // linked yet). Retained with its base context so that the hold is given back.
  nexa::VRefPtr<VDBBaseContext> fHeldBase;
  nexa::VRefPtr<VDBTableContext> fHeldParent;
  VFormContext* fParent;     // not owned
  VSubformRecord* fObject;   // not owned: the parent's definition owns it
  nexa::sLONG fLinkField = 0;
  nexa::sLONG fParentField = 0;
  nexa::sLONG fFollowedRecord = -2;
};

// The list context of a subform object of the parent form shown by the controller; null when the
// object names no table (or a table that is not there), when the list form cannot be found or
// loaded, or when the table is busy.
sousrec* CreateSubformListContext(saisierec* controller, VFormContext* parent, VSubformRecord* object);
