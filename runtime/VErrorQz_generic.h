#pragma once
#include "platform/fundus/VErrorBase.h"

// The runtime's own language errors are of component 'QZRT', the number the 16-bit code
// sign-extended.
constexpr nexa::OsType kQzRuntimeComponent = nexa::MakeOsType('Q', 'Z', 'R', 'T');
inline nexa::VError MakeQzError(nexa::sWORD code) { return nexa::MakeVError(kQzRuntimeComponent, code); }

// A general language error: the code's text with the error's parameters, " (" detail ")"; as
// action the action text and, on a line of its own, the action detail.
class VErrorQz_generic : public nexa::VErrorBase {
 public:
  explicit VErrorQz_generic(nexa::sWORD code);
  VErrorQz_generic(nexa::sWORD code, const nexa::VString& actionText, const nexa::VString& descriptionDetail,
                   const nexa::VString& actionDetail);

  void GetErrorDescription(nexa::VString& out) const override;
  void GetActionDescription(nexa::VString& out) const override;
  // A description of its own in place of the code's text, for a code that many failures share.
  void SetDescription(const nexa::VString& text) { fDescription = text; }

 private:
  nexa::VString fDescription;
  nexa::VString fActionText;
  nexa::VString fDescriptionDetail;
  nexa::VString fActionDetail;
};

// An error met in a formula or a line of code: keeps the line's text and the part to highlight
// (-1, -1 when none).
class VErrorQz_formula : public nexa::VErrorBase {
 public:
  VErrorQz_formula(nexa::VError error, const nexa::VString& lineText, nexa::sLONG start, nexa::sLONG end);
  void GetLine(nexa::VString& text, nexa::sLONG& start, nexa::sLONG& end) const;

 private:
  nexa::VString fLineText;
  nexa::sLONG fStart;
  nexa::sLONG fEnd;
};

// A syntax error: code below 1000 from list 29, from 1000 on list 35 (a "^" replaced by the
// table's name); with expected token kinds, the list of what was expected (lists 142, 143).
class VSyntaxErrorQz : public VErrorQz_formula {
 public:
  VSyntaxErrorQz(nexa::sWORD code, nexa::sLONG table, const nexa::VString& lineText, nexa::sLONG position);
  VSyntaxErrorQz(nexa::sWORD code, const nexa::VString& lineText, nexa::sLONG position,
                 std::vector<nexa::uBYTE> expectedKinds);

  void GetErrorDescription(nexa::VString& out) const override;
  void GetActionDescription(nexa::VString& out) const override;
  // The variable the line read before it was given a value, which the description names.
  void SetUndefinedVariable(const nexa::VString& name) { fUndefinedVariable = name; }

 private:
  nexa::sLONG fTable = 0;
  nexa::VString fUndefinedVariable;
  std::vector<nexa::uBYTE> fExpectedKinds;
};
