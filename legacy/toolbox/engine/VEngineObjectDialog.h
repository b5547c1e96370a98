#pragma once
// The editor of one engine object: a field of a table (page 1) or a formula (page 2), with the
// display format chosen among the formats of the value's kind. Only an accepted run writes to
// the object.
#include <string>
#include <vector>

#include "legacy/toolbox/engine/VDialQz.h"

namespace oldbox {

class VEngineObject;

class VEngineObjectDialog : public VDialQz {
 public:
  VEngineObjectDialog(sLONG ownerValue, VEngineObject* object);
  // Frees the formula copy it still holds.
  ~VEngineObjectDialog() override;

  bool ApplyResult() override;
  // Refused, with an alert, on the formula tab while there is no formula.
  bool CanAccept(const VString& object, sLONG page) override;
  bool PrepareOpen() override;
  bool Opened() override;
  void ObjectHit(const VString& object, sLONG page) override;
  void DoDoubleClick(const VString& object, sLONG page, sLONG x, sLONG y) override;

  sWORD GetTable() const { return fTable; }
  sWORD GetField() const { return fField; }
  const VString& GetFormatText() const { return fFormat; }

 private:
  using FormatList = std::vector<std::u16string>;
  void FillFormats(bool formulaMode);
  void ShowFormats(const FormatList& list);
  // The 1-based place of the text in the list, 0 when absent.
  static sLONG PositionIn(const FormatList& list, const VString& text);
  // An entry of all formats: after the alpha and number formats, a date index, else a time
  // index; false when it lies within the first two lists.
  bool SplitAllFormatsEntry(sLONG position);
  void TakeFieldFormat(sLONG type, sLONG position, bool fromList);

  VEngineObject* fObject;
  FormatList fAlphaFormats, fNumberFormats, fDateFormats, fTimeFormats, fBooleanFormats, fAllFormats;
  VStr<255> fFormat;
  sLONG fTimeIndex = 0;
  sLONG fDateIndex = 0;
  sWORD fTable = 1;
  sWORD fField = 1;
  VHandle fFormula = nullptr;
};

}  // namespace oldbox
