#pragma once
// The mode wrapper of a database that runs interpreted: it owns the database's interpreted root
// (and, per process, its interpreted context) and routes every operation to it. Sub-roots and
// sub-contexts point back to their wrapper through their host links, so per-process and
// per-database state resolves to the wrapper's chain. The wrapper keeps the database's
// semaphores.
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDBLanguageRoot.h"

class VDBLanguageRoot_modeinterp : public VDBLanguageRoot {
 public:
  // Takes over one reference of the interpreted root.
  explicit VDBLanguageRoot_modeinterp(VDBLanguageRoot* interpretedRoot);

  VDebugger* GetDebugger() const override;
  VDBLanguageRoot* GetInterpretedRoot() override;
  VDBLanguageRoot* GetCompiledRoot() override;
  VDBLanguageRoot* GetJavaScriptRoot() override;
  void SetRealComparisonLevel(double level) override;
  double GetRealComparisonLevel() const override;
  bool LoadCode(IQzLanguageDatabase* database) override;
  VDBLanguageContext* NewContext(VDBBaseContext* baseContext, VDBLanguageContext* parentContext) override;

 protected:
  ~VDBLanguageRoot_modeinterp() override;

 private:
  nexa::VRefPtr<VDBLanguageRoot> fInterpretedRoot;
};

class VDBLanguageContext_modeinterp : public VDBLanguageContext {
 public:
  VDBLanguageContext_modeinterp(VDBLanguageRoot_modeinterp* root, VDBBaseContext* baseContext,
                                VDBLanguageContext* parentContext);

  // False when the interpreted sub-context could not be made: such a wrapper must not be used.
  bool IsComplete() const { return bool(fInterpreted); }

  VDBLanguageRoot* GetRoot() const override;
  QZ_LANGUAGE_VARIABLE_OVERRIDES;
  bool MarkVariableDeclared(uint8_t scope, const uint8_t* name) override;
  VQzVariables* GetProcessVariableTable(nexa::VCollator** outCollator) override;
  bool CanBeReset() const override;
  void ResetForReuse() override;
  void Reuse(VDBBaseContext* baseContext) override;
  QZ_LANGUAGE_TRACING_OVERRIDES;
  QZ_LANGUAGE_CURRENT_METHOD_OVERRIDES;
  VDBLanguageContext* GetInterpretedContext() override;
  VDBLanguageContext* GetJavaScriptContext() override;
  bool CompareVariableReferences(const VariableReference& a, const VariableReference& b) override;
  VariableRecord* PeekVariable(uint8_t scope, const uint8_t* name, nexa::sLONG level) override;
  QZ_LANGUAGE_EXECUTION_OVERRIDES;

 protected:
  ~VDBLanguageContext_modeinterp() override;

 private:
  VDBLanguageRoot_modeinterp* fModeRoot;
  nexa::VRefPtr<VDBLanguageContext> fInterpreted;
};

// The wrapper of a new interpreted root of the database; null when it cannot be made.
VDBLanguageRoot* NewModeInterpRoot(IQzLanguageDatabase* database, VDBLanguageRoot* parentRoot);
