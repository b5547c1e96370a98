#pragma once
// The "ODBC Login" dialog: the user and system data sources of the driver manager, the TCP/IP
// targets, a user name and a password. It only collects the three texts; the caller connects.
// Headless it asks the program's dialog responder, which answers by variable name:
// "ODBC_R_vOnglet" (1 user, 2 system, 3 TCP/IP), "aODBCUserDSN" / "aODBCSysDSN" (a name or
// an element number), "vODBCNetworkAddr", "vODBCLogUserName", "vODBCLogPassword", and the hit
// "bOk" or "bCancel".
#include <vector>

#include "platform/fundus/VString.h"

// 0 when accepted (outs filled), 100 otherwise (outs untouched).
nexa::sLONG RunODBCLoginDialog(nexa::VString& outSource, nexa::VString& outUser, nexa::VString& outPassword,
                               bool withTCPIP);
// The data source names of the driver manager from a first direction (31 user, 32 system),
// sorted, each once. 0, or the failing ODBC result.
nexa::sLONG FillDataSourceList(nexa::sWORD firstDirection, std::vector<nexa::VString>& out);
