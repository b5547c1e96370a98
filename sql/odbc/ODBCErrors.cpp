#include "sql/odbc/ODBCErrors.h"

#include "app/base/VQzLocalizationManager.h"
#include "platform/fundus/VTask.h"
#include "runtime/VErrorQz_generic.h"
#include "sql/odbc/VODBCConnection.h"

void ReportODBCCommandError(nexa::sLONG number, VODBCConnection* connection) {
  if (connection) connection->ReportErrors();
  nexa::VString message;
  if (number > 9899) GetIndexedStringOrRef(49, number - 9899, message);
  const nexa::VString title("Qz ODBC command: internal error");
  // The number's own text is the description (list 49, by the error localizer).
  nexa::VTask::GetCurrent()->PushRetainedError(new VErrorQz_generic(nexa::sWORD(number), title, nexa::VString(), message));
}
