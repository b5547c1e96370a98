#pragma once
// A column of a legacy report or list in the host's terms: a field of a table or a formula of
// the host, with the display format its values are shown in. Stored as '5OBJ' (older stores
// '4OBJ'), read in either byte order.
#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

class VStream;

class VEngineObject : public VObject {
 public:
  static constexpr uLONG kTagForm4 = MakeFourCharCode('4', 'O', 'B', 'J');
  static constexpr uLONG kTagForm5 = MakeFourCharCode('5', 'O', 'B', 'J');
  static constexpr sWORD kDateFormatsList = 73;
  static constexpr sWORD kTimeFormatsList = 148;

  VEngineObject() = default;
  VEngineObject(sWORD table, sWORD field);
  // Takes the formula handle: the formula's text in the Mac set.
  explicit VEngineObject(VHandle formula);
  // A formula the host lets users type; none (a formula-less object) for a text it refuses.
  explicit VEngineObject(const VString& formulaText);
  // The handle of a formula text, null for a text calling what users may not call.
  static VHandle NewFormulaFromText(const VString& text);
  // Releases the formula.
  ~VEngineObject() override;
  VEngineObject(const VEngineObject&) = delete;
  VEngineObject& operator=(const VEngineObject&) = delete;

  // Answers the stream's error; a tag the object does not know reads nothing more.
  sLONG ReadFromStream(VStream* stream, uLONG tag) override;
  sLONG WriteToStream(VStream* stream, uLONG tag) override;

  sWORD GetTable() const { return fTable; }
  sWORD GetField() const { return fField; }
  void SetTableAndField(sWORD table, sWORD field) {
    fTable = table;
    fField = field;
  }
  bool IsFormula() const { return fFormula != nullptr; }
  VHandle GetFormula() const { return fFormula; }
  // Takes the handle; the previous formula goes back to the host.
  void SetFormula(VHandle formula);
  // The handle is the caller's from now on.
  VHandle DetachFormula();
  const VString& GetName() const { return fName; }
  void SetName(const VString& name) { fName.AssignValue(name); }
  const VString& GetFormatText() const { return fFormat; }
  void SetFormatText(const VString& text) { fFormat.AssignValue(text); }
  sLONG GetDateFormatIndex() const { return fDateFormat; }
  sLONG GetTimeFormatIndex() const { return fTimeFormat; }
  void SetFormatIndexes(sLONG date, sLONG time) {
    fDateFormat = date;
    fTimeFormat = time;
  }
  // Entries of string lists 73 and 148 of the current resource file; empty for index 0.
  void GetDateFormat(VString& out) const;
  void GetTimeFormat(VString& out) const;
  // The formula's text, for a formula; the field's name otherwise.
  void RefreshName();
  void Dispose();

 private:
  sWORD fTable = 0;
  sWORD fField = 0;
  VStr<255> fName;
  VStr<255> fFormat;
  VHandle fFormula = nullptr;
  sLONG fTimeFormat = 0;
  sLONG fDateFormat = 0;
};

}  // namespace oldbox
