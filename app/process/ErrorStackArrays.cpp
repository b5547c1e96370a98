#include "app/process/ErrorStackArrays.h"

#include "language/values/ArrayCells.h"
#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VTaskMgr.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzRuntimeErrorDialog.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VErrorBase;
using nexa::VString;

namespace {

enum Column { kComponent, kCode, kNative, kString, kDescription, kAction, kLocation, kTaskName, kTaskID, kProcID, kDump };

struct ArrayKind {
  const char* name;
  uint8_t type;
  sLONG width;
};

constexpr ArrayKind kArrays[] = {
    {"Error_errorComponent", VT_ARRAY_STRING, 4},   {"Error_errorCode", VT_ARRAY_LONGINT, 0},
    {"Error_errorNativeCode", VT_ARRAY_LONGINT, 0}, {"Error_errorString", VT_ARRAY_UNITEXT, 0},
    {"Error_errorDescription", VT_ARRAY_UNITEXT, 0}, {"Error_actionDescription", VT_ARRAY_UNITEXT, 0},
    {"Error_location", VT_ARRAY_UNITEXT, 0},        {"Error_taskName", VT_ARRAY_UNITEXT, 0},
    {"Error_taskID", VT_ARRAY_LONGINT, 0},          {"Error_procID", VT_ARRAY_LONGINT, 0},
    {"Error_dump", VT_ARRAY_UNITEXT, 0},
};
constexpr int kArrayCount = int(sizeof kArrays / sizeof kArrays[0]);

// The process number of a task: its kind data when it is a language process.
sLONG ProcessNumberOfTask(nexa::VTaskID id) {
  nexa::VTask* task = nexa::VTaskMgr::Get()->RetainTaskByID(id);
  if (!task) return 0;
  sLONG number = task->GetKind() == kQzProcessTaskKind ? sLONG(task->GetKindData()) : 0;
  task->Release();
  return number;
}

sWORD AppendError(ValueCell* const* arrays, const VErrorBase& error) {
  VString text, taskName;
  nexa::VTaskID taskID = 0;
  error.GetTaskName(taskName, taskID);
  sWORD first = 0;
  auto keep = [&first](sWORD err) {
    if (first == 0) first = err;
  };
  keep(AppendTextElement(arrays[kComponent], nexa::ComponentToString(nexa::ErrorComponent(error.GetError()))));
  keep(AppendLongElement(arrays[kCode], sLONG(nexa::ErrorCode(error.GetError()))));
  keep(AppendLongElement(arrays[kNative], sLONG(error.GetNativeError())));
  error.GetErrorString(text);
  keep(AppendTextElement(arrays[kString], text));
  error.GetErrorDescription(text);
  keep(AppendTextElement(arrays[kDescription], text));
  error.GetActionDescription(text);
  keep(AppendTextElement(arrays[kAction], text));
  error.GetLocation(text);
  keep(AppendTextElement(arrays[kLocation], text));
  keep(AppendTextElement(arrays[kTaskName], taskName));
  keep(AppendLongElement(arrays[kTaskID], sLONG(taskID)));
  keep(AppendLongElement(arrays[kProcID], ProcessNumberOfTask(taskID)));
  error.DumpToString(text);
  keep(AppendTextElement(arrays[kDump], text));
  return first;
}

}  // namespace

sWORD FillErrorStackArrays(IQzLanguageErrorContext& context, const nexa::VErrorContext& errors) {
  ValueCell* arrays[kArrayCount];
  for (int i = 0; i < kArrayCount; ++i) {
    arrays[i] = context.GetProcessVariableCell(VString(kArrays[i].name));
    if (!arrays[i]) return -1;
    ClearValueCell(arrays[i]);
    if (sWORD err = NewArrayCell(arrays[i], kArrays[i].type, kArrays[i].width, 0); err != 0) return err;
  }
  for (sLONG i = 0; i < errors.GetErrorCount(); ++i)
    if (sWORD err = AppendError(arrays, *errors.GetErrorAt(i)); err != 0) return err;
  return 0;
}

void InstallErrorStackArrays() {
  SetErrorStackArraysFiller([](IQzLanguageErrorContext& context, const nexa::VErrorContext& errors) {
    FillErrorStackArrays(context, errors);
  });
}
