#pragma once
// What one language process keeps for SQL, held by its main language context: the session of
// its current SQL block, the session of a running query by SQL, its SQL login and its XML
// output options. When the process ends the state goes, and with it the sessions the SQL
// server opened for it.
#include <memory>

#include "platform/fundus/VString.h"

struct CommandCall;
class VBeginEndSQLSession;
class VDBLanguageContext;
class VODBC_SQL_BindingsForExecute;
struct VXMLSettings;
namespace nexa {
class VSQLStatementCache;
}

class VSQLProcessState : public nexa::VRefCountable {
 public:
  // The state of the context's process; made on first use unless `create` is false.
  static VSQLProcessState* Get(VDBLanguageContext* context, bool create = true);

  nexa::VRefPtr<VBeginEndSQLSession> fBlockSession;
  nexa::VRefPtr<VBeginEndSQLSession> fQuerySession;
  // The session of the last SQL block that ended well, kept open for the next block: opening and
  // closing one at every block of a loop costs more than most statements.
  nexa::VRefPtr<VBeginEndSQLSession> fSpareBlockSession;
  // What the sessions of the process's SQL blocks parsed and prepared, kept from one block to the
  // next; null until the first block.
  std::shared_ptr<nexa::VSQLStatementCache> fStatementCache;
  std::unique_ptr<VODBC_SQL_BindingsForExecute> fLogin;
  // The input side of the statement that ended last, taken by the next statement with what its
  // lists hold: most blocks run one statement of one row, and making it again costs more than
  // binding the row. A statement that runs while another one runs has a side of its own.
  std::unique_ptr<VODBC_SQL_BindingsForExecute> fSpareInputs;
  std::unique_ptr<VXMLSettings> fXMLSettings;
  // The ODBC commands' connection, options and bindings (an ODBCCommands), null until first used.
  std::unique_ptr<nexa::VObject> fODBCCommands;
  nexa::sLONG fIdleTimeout = 0;  // milliseconds; 0 when never set
  nexa::sLONG fSQLCallDepth = 0;  // methods running on behalf of a statement

 protected:
  ~VSQLProcessState() override;
};

// Closes a session of the SQL server of this machine, when there is one and the id names one.
void CloseServerSession(nexa::sLONG8 sessionID);

// The language context a command runs in; null without one.
VDBLanguageContext* LanguageOfCall(const CommandCall& call);
