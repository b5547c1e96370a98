#include "runtime/QzErrorReporting.h"

#include "app/base/VQzLocalizationManager.h"
#include "app/base/taskuser.h"
#include <algorithm>
#include <cstring>
#include <string>

#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VFolder.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VValueBag.h"
#include "runtime/MacTextHandles.h"
#include "runtime/QzErrorCodeTexts.h"
#include "runtime/QzRuntimeErrorDialog.h"
#include "runtime/QzStringLists.h"
#include "runtime/VErrorQz_generic.h"
#include "runtime/VErrorQz_odbc.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sLONG8;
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

template <class T>
VString PathOf(const T* fileOrFolder) {
  VString path;
  if (fileOrFolder) fileOrFolder->GetPath(path);
  return path;
}

VString Cut255(VString text) {
  text.Truncate(std::min<sLONG>(text.GetLength(), 255));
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

VError ReportErrorWithMacAction(calcblock* block, sWORD code, const uint8_t* action) {
  return ReportGeneric(block, code, PStringToVString(action), VString());
}

VError ReportErrorWithMacStrings(const uint8_t* actionDetail, const uint8_t* actionText, calcblock* block, sWORD code,
                                 const uint8_t* descriptionDetail) {
  return ReportGeneric(block, code, PStringToVString(actionText), PStringToVString(descriptionDetail),
                       PStringToVString(actionDetail));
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

VError ReportIndexedErrorWithDetail(calcblock* block, sLONG index, sWORD code, const VString& text) {
  return ReportGeneric(block, code, ListText(91, index), text);
}

VError ReportIndexedErrorDescribed(calcblock* block, sLONG index, sWORD code, const VString& description, bool pending) {
  auto* error = new VErrorQz_generic(code, ListText(91, index), VString(), VString());
  error->SetDescription(description);
  const VError reported = ReportError(block, error, false);
  return pending ? Stored(reported, code) : reported;
}

VError ReportIndexedLanguageError(calcblock* block, sLONG index, sWORD code) {
  return Stored(ReportIndexedError(block, index, code), code);
}

VError ReportIndexedLanguageErrorWithText(calcblock* block, sLONG index, sWORD code, const VString& text) {
  return Stored(ReportGeneric(block, code, ListText(91, index), text), code);
}

VError ReportIndexedLanguageErrorWithMacText(calcblock* block, sLONG index, sWORD code, const uint8_t* text) {
  return ReportIndexedLanguageErrorWithText(block, index, code, PStringToVString(text));
}

VError ReportList93Error(calcblock* block, sLONG index, sWORD code, const VString&) {
  return ReportGeneric(block, code, ListText(93, index), VString());
}

VError ReportList93ErrorWithDetail(calcblock* block, sLONG index, sWORD code, const VString& text) {
  return ReportGeneric(block, code, ListText(93, index), text);
}

VError ReportIndexedErrorWithText(calcblock* block, sLONG index, sWORD code, const uint8_t* text) {
  VString detail = Cut255(LookedUp(92, 1));
  detail.AppendString(Cut255(PStringToVString(text)));
  return ReportGeneric(block, code, LookedUp(91, index), Cut255(detail));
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
  auto* error = new VErrorQz_generic(code, LookedUp(91, index), detail, VString());
  // The code's own text may name the path too ("The file {path} was not found.").
  error->SetParameter("path", path);
  return Stored(ReportError(block, error, false), code);
}

VError ReportToolboxFileError(calcblock* block, sLONG index, VError error, const VString& path) {
  sWORD mac = ToolboxErrorToMacError(error);
  if (mac == 0) return nexa::VE_OK;
  // The pending code is the reported one, so that the language sees the code it can look up.
  return ReportFileError(block, index, mac, path);
}

VError ReportFileErrorForFile(calcblock* block, sLONG index, sWORD code, const nexa::VFile* file) {
  return ReportFileError(block, index, code, PathOf(file));
}

VError ReportFileErrorForFolder(calcblock* block, sLONG index, sWORD code, const nexa::VFolder* folder) {
  return ReportFileError(block, index, code, PathOf(folder));
}

VError ReportFileErrorWithMacPath(calcblock* block, sLONG index, sWORD code, const uint8_t* path) {
  return ReportFileError(block, index, code, PStringToVString(path));
}

VError ReportToolboxFileErrorForFile(calcblock* block, sLONG index, VError error, const nexa::VFile* file) {
  return ReportToolboxFileError(block, index, error, PathOf(file));
}

VError ReportToolboxFileErrorForFolder(calcblock* block, sLONG index, VError error, const nexa::VFolder* folder) {
  return ReportToolboxFileError(block, index, error, PathOf(folder));
}

VError ReportIndexedErrorWithBytes(calcblock* block, sLONG index, sWORD code, const void* bytes, sLONG count,
                                   Handle text) {
  VString action = LookedUp(94, index);
  VString detail = action;
  detail.AppendCString(" : ");
  if (bytes && count > 0)
    detail.AppendString(VString(std::string_view(static_cast<const char*>(bytes), size_t(count))));
  if (text) WriteMacTextToHandle(detail, text);
  ReportGeneric(block, code, action, detail);
  return nexa::VE_OK;
}

VError ReportErrorWithBag(calcblock* block, sWORD code, const nexa::VValueBag& bag) {
  auto* error = new VErrorQz_generic(code);
  error->GetBag() = bag;
  return ReportError(block, error, false);
}

VError ReportErrorWithPath(calcblock* block, sWORD code, const VString& path) {
  nexa::VValueBag bag;
  bag.SetString(VString("path"), path);
  return ReportErrorWithBag(block, code, bag);
}

VError ReportSyntaxError(calcblock* block, sWORD code, sLONG table) {
  VString line;
  if (IQzLanguageErrorContext* context = ContextOfBlock(block)) context->GetCurrentCodeText(line);
  return ReportError(block, new VSyntaxErrorQz(code, table, line, -1), false);
}

VError ReportPluginError(calcblock* block, sLONG index, sWORD code, const QzPluginErrorFacts& plugin) {
  VString action;
  if (!plugin.ok && plugin.errorNumber != 0) {
    VString key("ERR_PLUG_");
    key.AppendLong(plugin.errorNumber);
    GetLocalizedStringByKeyString(key, action);
  }
  VString detail = plugin.name;
  if (!plugin.detail.IsEmpty()) detail.AppendCString(" (").AppendString(plugin.detail).AppendCString(")");
  return ReportGeneric(block, code, action, detail, ListText(91, index));
}

VError ReportODBCError(calcblock* block, sLONG nativeCode, const VString& message, VError error, const VString& actionText) {
  return ReportError(block, new VErrorQz_odbc(error, nativeCode, message, actionText), false);
}

VError ReportSQLError(IQzLanguageErrorContext* context, VError error, const VString& message, const VString* statement,
                      sLONG start, sLONG end, bool showNow) {
  auto* sqlError = statement ? new VErrorQz_SQL(error, message, *statement, start, end) : new VErrorQz_SQL(error, message);
  if (!context) {
    ReportError(nullptr, sqlError, showNow);
    return nexa::VE_OK;
  }
  nexa::VTask::GetCurrent()->PushRetainedError(sqlError);
  if (showNow) ShowRuntimeErrorDialog(context);
  return nexa::VE_OK;
}

VError ReportSQLErrorMessage(calcblock* block, VError error, const VString& message) {
  return ReportError(block, new VErrorQz_SQL(error, message), false);
}

Handle ReportXSLError(calcblock* block, void*, Handle message, sLONG line, sLONG column, sLONG index) {
  constexpr sWORD kXSLError = 9980;
  std::string bytes;
  if (message) {
    sLONG8 size = std::min<sLONG8>(GetHandleSizeOrZero(message), 255);
    bytes.assign(*message, size_t(size));
  } else if (index != 0) {
    uint8_t text[256];
    GetIndexedMacString(text, 1095, index);
    bytes.assign(reinterpret_cast<const char*>(text + 1), text[0]);
  }
  VString messageText;
  if (!MacStringToVString(bytes.data(), sLONG(bytes.size()), messageText)) messageText.Clear();
  VString position;
  if (line != 0) position.AppendCString("Line : ").AppendLong(line).AppendCString(", Column : ").AppendLong(column);
  ReportGeneric(block, kXSLError, VString("XSL Error"), messageText, position);
  Handle copy = NewHandleChecked(sLONG8(bytes.size()));
  if (copy && !bytes.empty()) std::memcpy(*copy, bytes.data(), bytes.size());
  return copy;
}
