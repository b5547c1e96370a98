#pragma once
// What the debugger's watch panes can show of a toolbox object: its rows (properties), each with
// a name and a value, some of them editable, some opening onto another object. Row 0 is the
// object's own row. Every such object is registered while it lives, so that a pane holding a
// pointer to one can tell whether it still exists before it asks it anything.
#include "platform/fundus/Kernel.h"
#include "platform/fundus/VString.h"

namespace nexa {

class IWatchable_Base {
 public:
  // kind: what the object is, for the counts by kind (a static text).
  explicit IWatchable_Base(const char* kind = "");
  IWatchable_Base(const IWatchable_Base& other);
  IWatchable_Base& operator=(const IWatchable_Base&) { return *this; }
  virtual ~IWatchable_Base();

  virtual bool IsWatchEditable(sLONG /*row*/) const { return false; }
  virtual sLONG CountWatchRows() const { return 0; }
  virtual void GetWatchName(sLONG /*row*/, VString& /*out*/) const {}
  virtual void GetWatchValue(sLONG /*row*/, VString& /*out*/) const {}
  virtual void SetWatchValue(sLONG /*row*/, const VString& /*value*/) {}
  // The object a row opens onto (null: none) and whether the row may be edited.
  virtual void GetWatchChild(sLONG row, bool& outEditable, IWatchable_Base*& outChild) {
    outEditable = IsWatchEditable(row);
    outChild = nullptr;
  }
  virtual sLONG GetWatchIcon(sLONG /*row*/) const { return 925; }
  virtual bool GetWatchOption(sLONG /*row*/, sLONG /*option*/) const { return false; }
  virtual void SetWatchOption(sLONG /*row*/, sLONG /*option*/) {}

 private:
  const char* fKind;
};

class IWatchable_Reg_Base {
 public:
  // Whether the object is alive (registered); a pointer to a deleted one answers false.
  static bool IsValide(const IWatchable_Base* object);
  // The registered objects of that kind; every one for an empty kind.
  static sLONG Count(const VString& kind);
};

}  // namespace nexa
