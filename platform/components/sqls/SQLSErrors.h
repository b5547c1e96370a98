#pragma once
// The errors of the SQL component: component 'SQLS' in the high 32 bits, the number below.
// One table for the component and the language's SQL layer that reports them.
#include "platform/fundus/Kernel.h"

namespace nexa {

constexpr OsType kCOMPONENT_SQLS = MakeOsType('S', 'Q', 'L', 'S');
constexpr OsType kCOMPONENT_SQCO = MakeOsType('S', 'Q', 'C', 'O');
constexpr sLONG kSQCOErr_Login = 1006;  // 'SQCO': the session or the connection of a login failed

enum SQLSErrorNumber : sLONG {
  kSQLSErr_NoTargets = 1001,          // no INTO target list, or a negative count
  kSQLSErr_Unsupported = 1002,        // a kind of target or record the operation cannot take
  kSQLSErr_NoSQLServer = 1007,        // this machine has no SQL server
  kSQLSErr_NoRemoteServer = 1009,
  kSQLSErr_NoSuchTable = 1101,
  kSQLSErr_NoSuchField = 1102,
  kSQLSErr_Execution = 1201,          // the statement failed while it ran; the message says why
  kSQLSErr_Privilege = 1202,          // the session's user may not read, write or change a table's schema
  kSQLSErr_OneStatement = 1211,       // a text of several statements where one is expected
  kSQLSErr_Parse = 1301,              // the statement cannot be read; the message says where
  kSQLSErr_NotSpecified = 1401,
  kSQLSErr_AlreadyLoggedIn = 1402,
  kSQLSErr_NoSuchSession = 1403,
  kSQLSErr_UnknownEntity = 1404,
  kSQLSErr_IntoWithColumns = 1405,
  kSQLSErr_PreviousError = 1408,
  kSQLSErr_NotExecuted = 1409,
  kSQLSErr_NoResultSet = 1410,
  kSQLSErr_StatementOpen = 1412,
  kSQLSErr_BadReference = 1413,
  kSQLSErr_MixedBindings = 1414,
  kSQLSErr_NoBoundParameter = 1415,
  kSQLSErr_NoStatement = 1416,        // a statement index outside the session's list
  kSQLSErr_EmptyText = 1417,          // a text without statements: a warning
  kSQLSErr_Conversion = 1418,
  kSQLSErr_NoTableReference = 1419,
  kSQLSErr_NoTableContext = 1420,
  kSQLSErr_InputTable = 1421,
  kSQLSErr_StatementCount = 1422,
  kSQLSErr_Outputs = 1423,
  kSQLSErr_ImmediateArray = 1425,
  kSQLSErr_ImmediateColumn = 1426,
  kSQLSErr_NestedBlock = 1427,
  kSQLSErr_NotASelection = 1428,
  kSQLSErr_NotAVariable = 1429,
  kSQLSErr_NoSuchVariable = 1430,
  kSQLSErr_BadPointer = 1432,
  kSQLSErr_Authentication = 1501,     // the user name or the password is refused
  kSQLSErr_Protocol = 1502,           // a peer sent something that is not a request of ours
  kSQLSErr_Network = 1503,            // the connection failed or closed
  kSQLSErr_ServerRunning = 1504,      // the server is started already, or not started
  kSQLSErr_TooManyLogins = 1505,      // refused unchecked: too many refused logins for the user or from the address
  kSQLSErr_Warning = 1607,
  kSQLSErr_Replication = 1847,        // a table that keeps no change stamps, or a replication that failed
};

constexpr VError MakeSQLSError(sLONG number) { return MakeVError(kCOMPONENT_SQLS, number); }
constexpr bool IsSQLSError(VError err, sLONG number) { return err == MakeSQLSError(number); }

}  // namespace nexa
