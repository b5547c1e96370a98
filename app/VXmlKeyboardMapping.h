#pragma once
// One "Keyboard" element of the keyboard mapping file: the keyboard that goes with a dialect.
// Its items are child elements whose texts are the values.
#include "resources/VXmlPrefs.h"

class VXmlKeyboardMapping : public VXmlComplexNode {
 public:
  // The mapping modes and their texts.
  enum Mode : nexa::sWORD { kNone = 0, kByName = 1, kById = 2 };

  VXmlKeyboardMapping() : VXmlComplexNode(nexa::VString("Keyboard"), 6) {}
  VXmlComplexNode* NewInstance() const override { return new VXmlKeyboardMapping; }
  // Items 1-6: "DialectCode", "DialectName", "MappingMode", "KeyboardID", "KeyboardName",
  // "InputSourceID".
  bool GetItemName(nexa::sLONG index, nexa::VString& outName) const override;
  // A mode other than the three leaves the text as it was.
  void GetItemValue(nexa::sLONG index, nexa::VString& outValue) const override;
  // Numbers by the string's long conversion; a mode text other than "By Name" and "By ID" is 0.
  void SetItemValue(nexa::sLONG index, const nexa::VString& value) override;

  const nexa::VString& GetKeyboardName() const { return fKeyboardName; }
  const nexa::VString& GetInputSourceID() const { return fInputSourceID; }
  const nexa::VString& GetDialectName() const { return fDialectName; }
  nexa::sLONG GetKeyboardID() const { return fKeyboardID; }
  nexa::sLONG GetDialectCode() const { return fDialectCode; }
  nexa::sWORD GetMappingMode() const { return fMappingMode; }
  void SetMappingMode(nexa::sWORD mode) { fMappingMode = mode; }

 private:
  nexa::VString fKeyboardName, fInputSourceID, fDialectName;
  nexa::sLONG fKeyboardID = 0, fDialectCode = 0;
  nexa::sWORD fMappingMode = kNone;
};
