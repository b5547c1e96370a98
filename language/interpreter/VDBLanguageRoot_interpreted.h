#pragma once
// The language root of a database that runs its methods with the interpreter. Every database has
// one, also in compiled mode: formulas, the debugger and the interprocess variables go through it.
#include "language/interpreter/VDBLanguageRoot.h"

class VQzVariables;

class VDBLanguageRoot_interpreted : public VDBLanguageRoot {
 public:
  VDBLanguageRoot_interpreted(IQzLanguageDatabase* database, VDBLanguageRoot* parentRoot, bool unicodeMode);

  VDebugger* GetDebugger() const override;
  VDBLanguageRoot* GetInterpretedRoot() override;
  void SetRealComparisonLevel(double level) override;
  double GetRealComparisonLevel() const override;
  VDBLanguageContext* NewContext(VDBBaseContext* baseContext, VDBLanguageContext* parentContext) override;

  // Null when it could not be made.
  VQzVariables* GetInterprocessVariables() const { return fInterprocessVariables.Get(); }

 protected:
  ~VDBLanguageRoot_interpreted() override;

 private:
  nexa::VRefPtr<VQzVariables> fInterprocessVariables;
  nexa::VRefPtr<VDebugger> fDebugger;
  double fRealComparisonLevel = 1e-6;
};

// The database's Unicode mode (its host's for a component). Null when it cannot be made.
VDBLanguageRoot_interpreted* NewInterpretedRoot(IQzLanguageDatabase* database, VDBLanguageRoot* parentRoot);
