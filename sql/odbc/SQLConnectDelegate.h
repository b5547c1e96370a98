#pragma once
// The "ODBC Login" dialog: the user and system data sources of the driver manager, the TCP/IP
// targets, a user name and a password. It only collects the three texts; the caller connects.
// Headless it asks the program's dialog responder, which answers by variable name:
// "ODBC_R_vOnglet" (1 user, 2 system, 3 TCP/IP), "aODBCUserDSN" / "aODBCSysDSN" (a name or
// an element number), "vODBCNetworkAddr", "vODBCLogUserName", "vODBCLogPassword", and the hit
// "bOk" or "bCancel".
#include <functional>
#include <utility>
#include <vector>

#include "platform/fundus/VString.h"

// 0 when accepted (outs filled), 100 otherwise (outs untouched).
nexa::sLONG RunODBCLoginDialog(nexa::VString& outSource, nexa::VString& outUser, nexa::VString& outPassword,
                               bool withTCPIP);
// The dialog as a window of the program's dialogs, when someone is at the screen: it is given the
// lists (and how to read them again for its Refresh) and answers the choice; shown false when no
// window could show, and the responder is asked as headless.
// The servers of the program's own SQL server, reached by address: display name and address,
// sorted by name.
using ODBCTargetList = std::vector<std::pair<nexa::VString, nexa::VString>>;
struct ODBCLoginWindowCall {
  std::vector<nexa::VString> userSources, systemSources;
  bool withTCPIP = false;
  std::function<void(std::vector<nexa::VString>& users, std::vector<nexa::VString>& systems)> refresh;
  // With TCP/IP: the targets of the shortcut files, and how to find them again (network: the
  // servers that answer the discovery).
  ODBCTargetList targets;
  std::function<void(bool network, ODBCTargetList& targets)> refreshTargets;
};
struct ODBCLoginWindowAnswer {
  bool shown = false, accepted = false;
  // A data source name, or "IP:" and the address of a server.
  nexa::VString source, user, password;
};
using ODBCLoginWindowRunner = std::function<ODBCLoginWindowAnswer(const ODBCLoginWindowCall& call)>;
void SetODBCLoginWindowRunner(ODBCLoginWindowRunner runner);

// The data source names of the driver manager from a first direction (31 user, 32 system),
// sorted, each once. 0, or the failing ODBC result.
nexa::sLONG FillDataSourceList(nexa::sWORD firstDirection, std::vector<nexa::VString>& out);

// The TCP/IP targets: the servers the remote shortcut files name (server database name, server
// path), or with network those that answer the discovery within 600 ms (published name, address).
// A source that gives nothing (no shortcut folder, no discovery possible) leaves them as they were.
void FillTargetList(bool network, ODBCTargetList& targets);
