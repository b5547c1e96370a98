#include "sql/odbc/ODBCErrors.h"

#include "app/base/VQzLocalizationManager.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VErrorContext.h"
#include "runtime/VErrorQz_generic.h"
#include "runtime/VErrorQz_odbc.h"
#include "sql/odbc/VODBCConnection.h"

void ReportODBCCommandError(nexa::sLONG number, VODBCConnection* connection, const nexa::VString* source) {
  nexa::VTask* task = nexa::VTask::GetCurrent();
  if (connection) connection->ReportErrors();
  nexa::VString message;
  if (number > 9899) GetIndexedStringOrRef(49, number - 9899, message);
  const nexa::VString title("Qz ODBC command: internal error");
  // A source that cannot be connected is named, with what the driver manager said last of it:
  // the error shown is this one, not the diagnostics before it.
  nexa::VString detail;
  if (source) {
    detail.AppendCString("data source \"").AppendString(*source).AppendCString("\"");
    const nexa::VErrorContext* errors = task->GetErrorContext(false);
    for (nexa::sLONG i = errors ? errors->GetErrorCount() - 1 : -1; i >= 0; --i) {
      if (auto* said = dynamic_cast<const VErrorQz_odbc*>(errors->GetErrorAt(i))) {
        detail.AppendCString(": ").AppendString(said->GetMessage());
        break;
      }
    }
  }
  // The number's own text is the description (list 49, by the error localizer).
  task->PushRetainedError(new VErrorQz_generic(nexa::sWORD(number), title, detail, message));
}
