#include "sql/odbc/ODBCDataSources.h"

#include <sql.h>
#include <sqlext.h>

bool ListODBCDataSources(nexa::sLONG kind, std::vector<nexa::VString>& outNames,
                         std::vector<nexa::VString>& outDescriptions) {
  outNames.clear();
  outDescriptions.clear();
  SQLHENV environment = SQL_NULL_HENV;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment))) return false;
  SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC2), 0);
  SQLUSMALLINT direction = kind == 1 ? SQL_FETCH_FIRST_USER : kind == 2 ? SQL_FETCH_FIRST_SYSTEM : SQL_FETCH_FIRST;
  while (true) {
    SQLCHAR name[SQL_MAX_DSN_LENGTH + 1] = {};
    SQLCHAR description[321] = {};
    SQLSMALLINT nameLength = 0, descriptionLength = 0;
    const SQLRETURN rc = SQLDataSources(environment, direction, name, sizeof name, &nameLength, description,
                                        sizeof description, &descriptionLength);
    if (!SQL_SUCCEEDED(rc)) break;  // SQL_NO_DATA, or an error whose diagnostic is of no use here
    // The driver manager writes in the process's narrow character set, UTF-8 on this system.
    outNames.emplace_back(std::string_view(reinterpret_cast<const char*>(name)));
    outDescriptions.emplace_back(std::string_view(reinterpret_cast<const char*>(description)));
    direction = SQL_FETCH_NEXT;
  }
  SQLFreeHandle(SQL_HANDLE_ENV, environment);
  return true;
}
