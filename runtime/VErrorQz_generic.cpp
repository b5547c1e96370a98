#include "runtime/VErrorQz_generic.h"

#include "app/base/VQzLocalizationManager.h"
#include "runtime/IQzLanguageErrorContext.h"
#include "runtime/QzErrorCodeTexts.h"
#include "runtime/QzStringLists.h"
#include "runtime/VErrorLocalizer.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

VErrorQz_generic::VErrorQz_generic(sWORD code) : VErrorBase(MakeQzError(code)) {}

VErrorQz_generic::VErrorQz_generic(sWORD code, const VString& actionText, const VString& descriptionDetail,
                                   const VString& actionDetail)
    : VErrorBase(MakeQzError(code)), fActionText(actionText), fDescriptionDetail(descriptionDetail), fActionDetail(actionDetail) {}

void VErrorQz_generic::GetErrorDescription(VString& out) const {
  if (!fDescription.IsEmpty())
    out = fDescription;
  else if (GetErrorCodeText(sWORD(nexa::ErrorCode(GetError())), out))
    FillPlaceholders(out);
  else
    VErrorBase::GetErrorDescription(out);
  if (!fDescriptionDetail.IsEmpty()) out.AppendCString(" (").AppendString(fDescriptionDetail).AppendCString(")");
}

void VErrorQz_generic::GetActionDescription(VString& out) const {
  out = fActionText;
  if (!fActionDetail.IsEmpty()) out.AppendUniChar(u'\n').AppendString(fActionDetail);
}

VErrorQz_formula::VErrorQz_formula(nexa::VError error, const VString& lineText, sLONG start, sLONG end)
    : VErrorBase(error), fLineText(lineText), fStart(start), fEnd(end) {}

void VErrorQz_formula::GetLine(VString& text, sLONG& start, sLONG& end) const {
  text = fLineText;
  start = fStart;
  end = fEnd;
}

VSyntaxErrorQz::VSyntaxErrorQz(sWORD code, sLONG table, const VString& lineText, sLONG position)
    : VErrorQz_formula(MakeQzError(code), lineText, position, position), fTable(table) {}

VSyntaxErrorQz::VSyntaxErrorQz(sWORD code, const VString& lineText, sLONG position, std::vector<nexa::uBYTE> expectedKinds)
    : VErrorQz_formula(MakeQzError(code), lineText, position, position), fExpectedKinds(std::move(expectedKinds)) {}

void VSyntaxErrorQz::GetErrorDescription(VString& out) const {
  sLONG code = nexa::ErrorCode(GetError());
  out.Clear();
  if (fExpectedKinds.empty()) {
    if (code < 1000) {
      if (!LookupIndexedString(out, 29, code)) GetErrorCodeText(sWORD(code), out);
      if (!fUndefinedVariable.IsEmpty())
        out.AppendCString(" The variable \"").AppendString(fUndefinedVariable).AppendCString("\" was never given a value.");
      return;
    }
    GetErrorCodeListText(code, out);
    VString table;
    const QzErrorPathHooks& hooks = GetErrorPathHooks();
    if (fTable != 0 && hooks.tableName && hooks.tableName(fTable, table)) {
      if (nexa::VIndex at = out.FindRawString(VString("^")); at > 0) out.Replace(table, at, 1);
    }
    return;
  }
  VString part;
  GetIndexedStringOrRef(142, 3, out);
  bool written = false;
  for (nexa::uBYTE kind : fExpectedKinds) {
    if (written) {
      GetIndexedStringOrRef(142, 5, part);
      out.AppendString(part);
    }
    if (kind != 0) {
      GetIndexedStringOrRef(143, kind, part);
      out.AppendString(part);
      written = true;
    }
  }
  GetIndexedStringOrRef(142, 4, part);
  out.AppendString(part);
}

void VSyntaxErrorQz::GetActionDescription(VString& out) const { out.Clear(); }
