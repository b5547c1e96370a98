#pragma once
// The ODBC commands of a language process: its one connection, the options given before and
// after connecting, the statement parameters bound to variables and fields, and the targets
// that receive result columns. The process's SQL state holds the object; every command ends
// by setting OK from it.
#include <map>
#include <memory>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VDataSource;
class VDBLanguageContext;
class VODBCBind;
class VODBCConnection;
class VODBCRecordSet;
struct CommandCall;
namespace nexa {
class VValue;
}

class ODBCCommands : public nexa::VObject {
 public:
  explicit ODBCCommands(VDBLanguageContext* context);
  ~ODBCCommands() override;

  // The process's object; made when asked and absent.
  static ODBCCommands* Get(VDBLanguageContext* context, bool create);
  static void Delete(VDBLanguageContext* context);

  // Opens the connection; a source holding "=" is a connection string. Failure: 9921.
  bool Connect(const nexa::VString& source, const nexa::VString& user, const nexa::VString& password, bool star);
  void Disconnect();
  void CloseStatement();
  void SetOption(nexa::sLONG number, const nexa::VString& text);
  bool GetOption(nexa::sLONG number, nexa::VString& out);
  nexa::sWORD ApplyOption(nexa::sLONG number, const nexa::VString& value);
  // Command 823: a variable or field the next statement sends, with its direction.
  void DeclareParameter(VDataSource* source, nexa::sLONG direction);
  bool IsOK() const;
  void ResetErrorState();

  // Command 820 on this connection; targets are parameters 2 to N as data sources (null for
  // what is neither a variable nor a field).
  void Execute(const CommandCall& call, const nexa::VString& text, const std::vector<VDataSource*>& targets);
  // Command 822: rows to load, -1 all.
  bool LoadRows(const CommandCall& call, nexa::sLONG rows);
  bool IsEndOfSelection();

  VODBCConnection* GetConnection() const { return fConnection.get(); }
  bool GetStar() const { return fStar; }

 private:
  bool BindTargets(const std::vector<VDataSource*>& targets);
  bool BindParameters(const CommandCall& call, const nexa::VString& original);
  bool RunRow(nexa::sLONG row);
  bool CanSendAsArrays(VODBCRecordSet* statement);
  // Rows `first` to `first + count - 1` in one execution; 1 when they went in, 0 when nothing
  // of them was kept (the caller then runs them one at a time), -1 on a failure it reported.
  // `widest`: the longest text of each parameter over the batch's rows.
  int RunArrayBatch(nexa::sLONG first, nexa::sLONG count, const std::map<nexa::sWORD, nexa::sLONG>& widest);
  bool RunRowsAsArrays();
  // Notes the transactions a statement's text begins or ends.
  void FollowTextTransaction(const nexa::VString& text);
  bool LoadOneRow(const CommandCall& call);
  void ClearBindings();

  std::map<nexa::sLONG, nexa::VString> fOptions;
  std::map<nexa::sWORD, std::unique_ptr<VODBCBind>> fResultTargets;
  std::map<nexa::sWORD, std::unique_ptr<VODBCBind>> fParameterBindings;
  std::unique_ptr<VODBCConnection> fConnection;
  nexa::VString fPreparedText;
  nexa::sLONG fRowCount = 0;
  bool fParametersUsed = false;
  nexa::sLONG fArrayRows = 0;
  nexa::sLONG fCurrentArrayRow = 0;
  nexa::sWORD fParameterCounter = 0;
  nexa::sWORD fFieldTargetCount = 0;
  nexa::sWORD fFieldTargetTable = 0;
  VDBLanguageContext* fContext;
  bool fStar = false;
  bool fErrorFlag = false;
  // A transaction begun by a statement's text and not yet ended: the rows of array
  // parameters then run one at a time, in it.
  bool fTextTransaction = false;
  struct PendingParameter {
    VDataSource* source;  // retained
    nexa::sLONG direction;
  };
  std::map<nexa::sWORD, PendingParameter> fPending;
  void ClearPending();
};

// The connection kind of the process: 1 SQL login, 2 ODBC, 0 none.
nexa::sLONG CurrentConnectionKind(VDBLanguageContext* context);

// The commands. Each sets OK as its description says.
void ODBCLoginCommand(const CommandCall& call, bool hasParameters, const nexa::VString& source, const nexa::VString& user,
                      const nexa::VString& password, bool star);
void ODBCLogoutCommand(const CommandCall& call);
void ODBCSetOptionCommand(const CommandCall& call, nexa::sLONG option, const nexa::VString& value);
// False when nothing is to be written back.
bool ODBCGetOptionCommand(const CommandCall& call, nexa::sLONG option, nexa::VString& out);
void ODBCExecuteCommand(const CommandCall& call, const nexa::VString& text, const std::vector<VDataSource*>& targets);
void ODBCLoadRecordsCommand(const CommandCall& call, bool hasCount, nexa::sLONG rows);
void ODBCDeclareParameterCommand(const CommandCall& call, VDataSource* target, nexa::sLONG direction);
void ODBCCancelLoadCommand(const CommandCall& call);
bool ODBCEndOfSelectionCommand(const CommandCall& call);
struct ODBCErrorDetails {
  nexa::sLONG code = 0;
  nexa::VString message;
  nexa::VString state;
  nexa::sLONG native = 0;
};
ODBCErrorDetails ODBCErrorDetailsCommand(const CommandCall& call);
nexa::VString CurrentDataSourceCommand(const CommandCall& call);
// Command 959: the process's blocks run on the named source (ODBC, or a SQL server) until
// command 960; refused inside a block. Command 960 logs out of it.
void UseSQLSourceCommand(const CommandCall& call, const nexa::VString& source, const nexa::VString& user,
                         const nexa::VString& password);
void CloseSQLSourceCommand(const CommandCall& call);
