#pragma once
// A formula of the language that the engine evaluates per record, in query lines it cannot run
// as SQL and in sort orders by formula. The record is made the current record of its table in
// the process's table context for the time of the evaluation, so the formula reads its fields
// as any method would. It only evaluates in the process whose engine context runs the query.
#include <vector>

#include "platform/storex/DBQzInterfaces.h"
#include "runtime/LegacyHandles.h"

class VDBBaseContext;
class VDBLanguageContext;
class VDBTableContext;
class VQzTokens;
struct ValueCell;

class VDBLanguageExpression : public nexa::VRefCountable, public nexa::DBQzLanguageExpression {
 public:
  // Takes the token line. The parameter cells are the caller's and must outlive the expression's
  // use (a query runs while its caller waits).
  VDBLanguageExpression(VDBLanguageContext* context, Handle tokenLine, nexa::sLONG parameterCount,
                        ValueCell* parameters);

  nexa::sLONG Retain(const char* debugInfo = nullptr) const override { return VRefCountable::Retain(debugInfo); }
  nexa::sLONG Release(const char* debugInfo = nullptr) const override { return VRefCountable::Release(debugInfo); }

  bool EvaluateToBoolean(nexa::CDBQzBaseContext* context, nexa::CDBQzRecord* record, nexa::VError& outErr) override;
  nexa::DBQzValue EvaluateToValue(nexa::CDBQzBaseContext* context, nexa::CDBQzRecord* record,
                                  nexa::VError& outErr) override;
  nexa::VError GetSourceText(nexa::VString& outText) const override;

 private:
  ~VDBLanguageExpression() override;
  // The formula's result for the record into the cell (undefined when it could not run).
  nexa::VError EvaluateForRecord(nexa::CDBQzBaseContext* context, nexa::CDBQzRecord* record, ValueCell* result);
  // Whether the formula reads records of tables that automatic relations reach from the record's
  // table (then they are loaded for each record): looked at once, on the first evaluation.
  void ComputeRelationNeeds(VDBBaseContext* base, VDBTableContext* table);

  VDBLanguageContext* fContext;  // not retained: the expression lives within a call of its process
  VQzTokens* fTokens;            // owned
  nexa::sLONG fParameterCount;
  ValueCell* fParameters;        // the caller's
  bool fNeedsComputed = false;
  bool fManyToOne = false;
  bool fOneToMany = false;
};
