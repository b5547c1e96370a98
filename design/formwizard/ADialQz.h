#pragma once
// A dialog of the form wizard: a form of the dialog database run modally through a dialog
// record, its event loop turned into hooks: the variables prepared before the window opens, the
// objects set up once it has, each hit handled, and the end.
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class DialQzRec;

class ADialQz : public nexa::VObject {
 public:
  // The form's name is kept, not copied: callers give literals.
  explicit ADialQz(const char* formName);
  ~ADialQz() override;
  ADialQz(const ADialQz&) = delete;
  ADialQz& operator=(const ADialQz&) = delete;

  // Opens the dialog and runs it: the last hit's result, 0 when it was cancelled or its window
  // could not open.
  nexa::sLONG Run();
  // Whether the last hit of the running dialog is the object of that variable.
  bool HitIs(const char* name) const;
  DialQzRec* GetRecord() const { return fRecord; }

 protected:
  virtual bool Open();
  virtual nexa::sLONG RunModal();
  virtual void PrepareVariables() {}
  virtual void InitObjects() {}
  virtual void AfterEnd(bool /*cancelled*/) {}
  // An ending hit may clear done to keep the dialog open.
  virtual nexa::sLONG HandleHit(nexa::sLONG /*page*/, const nexa::VString& /*hit*/, bool /*cancelled*/,
                                bool& /*done*/) {
    return 0;
  }

  DialQzRec* fRecord = nullptr;
  const char* fFormName;
  const nexa::VString* fHit = nullptr;  // only while RunModal runs
};
