#include "runtime/QzErrorReporting.h"

#include "app/base/VQzLocalizationManager.h"
#include "app/base/taskuser.h"
#include "platform/fundus/VTask.h"
#include "runtime/QzErrorCodeTexts.h"
#include "runtime/QzRuntimeErrorDialog.h"
#include "runtime/QzStringLists.h"
#include "runtime/VErrorQz_generic.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VError;
using nexa::VString;

namespace {

QzErrorPathHooks gHooks;

IQzLanguageErrorContext* ContextOfBlock(calcblock* block) {
  return block && gHooks.contextOfBlock ? gHooks.contextOfBlock(block) : nullptr;
}

VError ReportGeneric(calcblock* block, sWORD code, const VString& action, const VString& detail,
                     const VString& actionDetail = VString()) {
  return ReportError(block, new VErrorQz_generic(code, action, detail, actionDetail), false);
}

VError Stored(VError reported, sWORD code) {
  SetPendingLanguageErrorCode(code);
  return reported;
}

VString ListText(sLONG listID, sLONG index) {
  VString text;
  GetIndexedStringOrRef(listID, index, text);
  return text;
}

VString LookedUp(sLONG listID, sLONG index) {
  VString text;
  LookupIndexedString(text, listID, index);
  return text;
}

}  // namespace

void SetErrorPathHooks(const QzErrorPathHooks& hooks) { gHooks = hooks; }
const QzErrorPathHooks& GetErrorPathHooks() { return gHooks; }

VError ReportError(calcblock* block, nexa::VErrorBase* error, bool showNow) {
  if (!error) return nexa::VE_OK;
  VError code = error->GetError();
  nexa::VTask::GetCurrent()->PushRetainedError(error);
  if (!block) {
    ShowRuntimeErrorDialog(nullptr);
  } else if (showNow && gHooks.currentContext) {
    IQzLanguageErrorContext* context = nullptr;
    if (gHooks.currentContext(context)) ShowRuntimeErrorDialog(context);
  }
  return code;
}

bool ShouldShowErrorDialog(calcblock* block) {
  if (IQzLanguageErrorContext* context = ContextOfBlock(block); context && context->HasErrorHandler()) return false;
  taskuser* record = GetCurrentTaskUser();
  if (!record) return true;
  return !record->IsEnded() && !record->IsAbortRequested() && record->GetSilentEvaluationDepth() <= 0;
}

sWORD ExaminePendingErrors(calcblock* block) {
  nexa::VTask* task = nexa::VTask::GetCurrent();
  if (task->GetLastError() != nexa::VE_OK) {
    IQzLanguageErrorContext* context = ContextOfBlock(block);
    if (!ShouldShowErrorDialog(block)) {
      if (context) context->HandleErrors(task->GetErrorContext(false));
    } else {
      ShowRuntimeErrorDialog(context);
      if (context && context->IsAborting()) SetPendingLanguageErrorCode(-1000);
    }
  }
  return GetPendingLanguageErrorCode();
}

VError ReportErrorCode(calcblock* block, sWORD code) { return ReportError(block, new VErrorQz_generic(code), false); }

VError ReportErrorWithAction(calcblock* block, sWORD code, const VString& action) {
  return ReportGeneric(block, code, action, VString());
}

VError ReportListError(const VString* descriptionDetail, calcblock* block, sWORD code, sLONG listID, sLONG index,
                       const VString* actionDetail) {
  return ReportGeneric(block, code, ListText(listID, index), descriptionDetail ? *descriptionDetail : VString(),
                       actionDetail ? *actionDetail : VString());
}

VError ReportListErrorCode(calcblock* block, sWORD code, sLONG listID, sLONG index) {
  return ReportListError(nullptr, block, code, listID, index, nullptr);
}

VError ReportListErrorWithDetail(calcblock* block, sWORD code, sLONG listID, sLONG index, const VString& detail) {
  return ReportListError(&detail, block, code, listID, index, nullptr);
}

VError ReportIndexedError(calcblock* block, sLONG index, sWORD code) {
  return ReportGeneric(block, code, ListText(91, index), VString());
}

VError ReportIndexedLanguageError(calcblock* block, sLONG index, sWORD code) {
  return Stored(ReportIndexedError(block, index, code), code);
}

VError ReportIndexedLanguageErrorWithText(calcblock* block, sLONG index, sWORD code, const VString& text) {
  return Stored(ReportGeneric(block, code, ListText(91, index), text), code);
}

VError ReportList93Error(calcblock* block, sLONG index, sWORD code, const VString&) {
  return ReportGeneric(block, code, ListText(93, index), VString());
}

VError ReportList93ErrorWithDetail(calcblock* block, sLONG index, sWORD code, const VString& text) {
  return ReportGeneric(block, code, ListText(93, index), text);
}

VError ReportIndexedErrorWithNumber(calcblock* block, sLONG index, sWORD code, sLONG number) {
  VString detail = LookedUp(92, 6);
  detail.AppendLong(number);
  return ReportGeneric(block, code, LookedUp(91, index), detail);
}

VError ReportTableFieldError(calcblock* block, sLONG index, sWORD code, sLONG table, sLONG field) {
  VString detail = LookedUp(92, 7);
  VString name;
  if (gHooks.tableName) gHooks.tableName(table, name);
  detail.AppendString(name);
  if (field >= 0) detail.AppendString(LookedUp(92, 8)).AppendLong(field);
  return Stored(ReportGeneric(block, code, LookedUp(91, index), detail), code);
}

VError ReportFileError(calcblock* block, sLONG index, sWORD code, const VString& path) {
  VString detail = LookedUp(92, 1);
  detail.AppendString(path);
  return Stored(ReportGeneric(block, code, LookedUp(91, index), detail), code);
}

VError ReportToolboxFileError(calcblock* block, sLONG index, VError error, const VString& path) {
  sWORD mac = ToolboxErrorToMacError(error);
  if (mac == 0) return nexa::VE_OK;
  // The pending code is the reported one, so that the language sees the code it can look up.
  return ReportFileError(block, index, mac, path);
}

VError ReportErrorWithPath(calcblock* block, sWORD code, const VString& path) {
  auto* error = new VErrorQz_generic(code);
  error->SetParameter("path", path);
  return ReportError(block, error, false);
}

VError ReportSyntaxError(calcblock* block, sWORD code, sLONG table) {
  VString line;
  if (IQzLanguageErrorContext* context = ContextOfBlock(block)) context->GetCurrentCodeText(line);
  return ReportError(block, new VSyntaxErrorQz(code, table, line, -1), false);
}
