#pragma once
#include <vector>
// The language root and context of a database that runs its compiled code: each owns an
// interpreted and a compiled root (or context) and routes every operation to the right one.
// Variables are asked of the compiled side first; those only the interpreted side knows
// (made by formulas or the debugger) are found there.
#include <map>
#include <string>

#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDBLanguageRoot.h"

class ICompiledCodeDatabase;
class VDBLanguageContext_compiled;
class VDBLanguageRoot_compiled;

// What the token parser resolved for a name: 260 bytes of token designation (its first byte the
// kind) and a 16-bit value.
struct ParsedNameDesignation {
  uint8_t token[260];
  nexa::sWORD value;
};

class VDBLanguageRoot_modecomp : public VDBLanguageRoot {
 public:
  // Takes over one reference on each root.
  VDBLanguageRoot_modecomp(VDBLanguageRoot* interpreted, VDBLanguageRoot_compiled* compiled);

  VDebugger* GetDebugger() const override;
  VDBLanguageRoot* GetInterpretedRoot() override { return fInterpreted; }
  VDBLanguageRoot* GetCompiledRoot() override;
  void SetRealComparisonLevel(double level) override;
  double GetRealComparisonLevel() const override;
  bool LoadCode(IQzLanguageDatabase* database) override;
  // Null when either sub-context cannot be made.
  VDBLanguageContext* NewContext(VDBBaseContext* baseContext, VDBLanguageContext* parentContext) override;

  // The parser's name cache. Designations of kind 3 or 27 are not kept (the kind is returned).
  bool FindParsedName(const nexa::VString& name, ParsedNameDesignation* designation) const;
  uint8_t StoreParsedName(const nexa::VString& name, const ParsedNameDesignation& designation);

 protected:
  ~VDBLanguageRoot_modecomp() override;

 private:
  VDBLanguageRoot* fInterpreted;
  VDBLanguageRoot_compiled* fCompiled;
  std::map<std::u16string, ParsedNameDesignation> fNameCache;
};

class VDBLanguageContext_modecomp : public VDBLanguageContext {
 public:
  // Takes over one reference on each sub-context.
  VDBLanguageContext_modecomp(VDBLanguageRoot_modecomp* root, VDBBaseContext* baseContext, VDBLanguageContext* parent,
                              VDBLanguageContext* interpreted, VDBLanguageContext_compiled* compiled);

  VDBLanguageRoot* GetRoot() const override { return fModeRoot; }
  bool LinkComponentContexts(IQzLanguageDatabase* database, std::vector<VDBLanguageContext*>& contexts) override;
  QZ_LANGUAGE_VARIABLE_OVERRIDES;
  bool ResolveVariableName(uint8_t scope, uint8_t* name, nexa::sLONG* outOwner) override;
  bool PackVariableName(uint8_t scope, const uint8_t* name, uint8_t* buffer, nexa::sLONG capacity,
                        nexa::sLONG* outSize) override;
  bool UnpackVariableName(const uint8_t* buffer, nexa::sLONG size, nexa::sLONG* outConsumed, uint8_t* outScope,
                          nexa::VString* outName, nexa::sLONG nameCapacity) override;
  bool MarkVariableDeclared(uint8_t scope, const uint8_t* name) override;
  QZ_LANGUAGE_CURRENT_METHOD_OVERRIDES;
  VDBLanguageContext* GetInterpretedContext() override { return fInterpreted; }
  VDBLanguageContext* GetCompiledContext() override;
  void SetProcessOption(bool flag) override;
  bool CompareVariableReferences(const VariableReference& a, const VariableReference& b) override;
  VariableRecord* PeekVariable(uint8_t scope, const uint8_t* name, nexa::sLONG level) override;
  QZ_LANGUAGE_EXECUTION_OVERRIDES;

 protected:
  ~VDBLanguageContext_modecomp() override;

 private:
  VDBLanguageRoot_modecomp* fModeRoot;
  VDBLanguageContext* fInterpreted;
  VDBLanguageContext_compiled* fCompiled;
  // Whether each method running in this process runs compiled, the innermost last.
  std::vector<bool> fRunning;
  bool RunsInterpreted() const;
};

// A compiled-mode root: an interpreted and a compiled root of the database; null (and nothing
// kept) when either cannot be made.
VDBLanguageRoot* NewModeCompRoot(ICompiledCodeDatabase* database, VDBLanguageRoot* parentRoot);
