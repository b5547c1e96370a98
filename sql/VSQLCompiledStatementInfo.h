#pragma once
// What compiled code tells the SQL runners about one statement, since the names of its
// variables are gone at run time: the project methods the statement calls with which variables
// as arguments, and which variable receives which result column.
#include <memory>
#include <vector>

#include "language/values/VariableReference.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/VObject.h"

struct CommandCall;
class VDBLanguageContext;

class VSQLCompiledStatementInfo : public nexa::VObject {
 public:
  VSQLCompiledStatementInfo();
  ~VSQLCompiledStatementInfo() override;

  void AddCall(nexa::sLONG methodNumber, nexa::sLONG callIdentifier, nexa::sLONG argumentCount);
  void AddCallArgument(const VariableReference& reference);  // to the last call
  void AddTarget(const VariableReference& reference, nexa::sLONG column);

  bool HasCall(nexa::sLONG callIdentifier) const;
  bool HasTargetForColumn(nexa::sLONG column) const;
  // The first target of the column; null when none.
  const VariableReference* GetTargetForColumn(nexa::sLONG column) const;
  nexa::sLONG CountCalls() const { return nexa::sLONG(fCalls.size()); }
  nexa::sLONG CountTargets() const { return nexa::sLONG(fTargets.size()); }

  // Calls the statement's method of that identifier with its arguments. An argument that holds
  // an array is copied into the result instead, and the method does not run. False when the
  // call, the method or an argument is missing, or the method reported an error.
  bool CallMethod(nexa::sLONG callIdentifier, VDBLanguageContext* context, ValueCell* result) const;

  // One info per statement from the parameters of a command, from parameter 3 on; appended to
  // the list.
  static void LoadCompiledStatementInfos(const CommandCall& call,
                                         std::vector<std::unique_ptr<VSQLCompiledStatementInfo>>& out);

 private:
  struct Call {
    nexa::sLONG method;
    nexa::sLONG identifier;
    nexa::sLONG argumentCount;
    std::vector<VariableReference> arguments;
  };
  std::vector<Call> fCalls;
  std::vector<VariableReference> fTargets;
  std::vector<nexa::sLONG> fTargetColumns;
};

// Raised while a method runs on behalf of an SQL statement; per process.
nexa::sLONG GetSQLCallDepth(VDBLanguageContext* context);
