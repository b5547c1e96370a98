#pragma once
// The language root and context of a database that runs its compiled code: each owns an
// interpreted and a compiled root (or context) and routes every operation to the right one.
// Variables are asked of the compiled side first; those only the interpreted side knows
// (made by formulas or the debugger) are found there.
#include <map>
#include <string>

#include "language/interpreter/IQzLanguage.h"

// What the token parser resolved for a name: 260 bytes of token designation (its first byte the
// kind) and a 16-bit value.
struct ParsedNameDesignation {
  uint8_t token[260];
  nexa::sWORD value;
};

class VDBLanguageRoot_modecomp : public IQzLanguageRoot {
 public:
  // Takes over one reference on each root.
  VDBLanguageRoot_modecomp(IQzLanguageRoot* interpreted, VDBLanguageRoot_compiled* compiled);

  IQzLanguageRoot* GetInterpretedRoot() override { return fInterpreted; }
  VDBLanguageRoot_compiled* GetCompiledRoot() override { return fCompiled; }
  void SetRealComparisonLevel(double level) override;
  double GetRealComparisonLevel() const override;
  bool LoadCode(ICompiledCodeDatabase* database) override;
  // Null when either sub-context cannot be made.
  IQzLanguageContext* NewContext(VDBBaseContext* baseContext, IQzLanguageContext* parentContext) override;

  // The parser's name cache. Designations of kind 3 or 27 are not kept (the kind is returned).
  bool FindParsedName(const nexa::VString& name, ParsedNameDesignation* designation) const;
  uint8_t StoreParsedName(const nexa::VString& name, const ParsedNameDesignation& designation);

 protected:
  ~VDBLanguageRoot_modecomp() override;

 private:
  IQzLanguageRoot* fInterpreted;
  VDBLanguageRoot_compiled* fCompiled;
  std::map<std::u16string, ParsedNameDesignation> fNameCache;
};

class VDBLanguageContext_modecomp : public IQzLanguageContext {
 public:
  // Takes over one reference on each sub-context.
  VDBLanguageContext_modecomp(VDBLanguageRoot_modecomp* root, VDBBaseContext* baseContext, IQzLanguageContext* parent,
                              IQzLanguageContext* interpreted, VDBLanguageContext_compiled* compiled);

  bool LinkComponentContexts(ICompiledCodeDatabase* database, const std::vector<IQzLanguageContext*>& contexts) override;
  nexa::sLONG DeclareVariable(nexa::sLONG scope, const uint8_t* name, uint8_t type, nexa::sLONG length) override;
  bool GetVariableInfo(nexa::sLONG scope, const uint8_t* name, nexa::sLONG owner, ValueCell* value, bool* declared,
                       bool* flag, nexa::uLONG* stamp) override;
  nexa::sLONG SetVariableInfo(nexa::sLONG scope, const uint8_t* name, nexa::sLONG owner, ValueCell* value,
                              nexa::sLONG options, const bool* flag, const nexa::uLONG* stamp) override;
  nexa::sLONG StoreVariable(nexa::sLONG scope, const uint8_t* name, nexa::sLONG owner, ValueCell* value) override;
  bool MakeVariableReference(nexa::sLONG scope, const uint8_t* name, nexa::sLONG element,
                             VariableReference* reference) override;
  bool ReadVariableReference(const VariableReference* reference, nexa::sLONG* scope, uint8_t* name,
                             nexa::sLONG capacity, nexa::sLONG* element) override;
  bool ResolveVariableName(nexa::sLONG scope, uint8_t* name, nexa::sLONG* owner) override;
  bool PackVariableName(nexa::sLONG scope, const uint8_t* name, uint8_t* buffer, nexa::sLONG capacity,
                        nexa::sLONG* size) override;
  bool UnpackVariableName(const uint8_t* buffer, nexa::sLONG size, nexa::sLONG* consumed, nexa::sLONG* scope,
                          uint8_t* name, nexa::sLONG capacity, bool resolve) override;
  bool MarkVariableDeclared(nexa::sLONG scope, const uint8_t* name) override;
  bool GetCurrentMethodInfo(nexa::VString& name, bool withDatabase, nexa::sLONG* line) override;
  bool GetCurrentMethodId(nexa::sLONG* identifier) override;
  bool GetCurrentCodeText(nexa::VString& text) override;
  VCodeDescriptor* RetainCurrentCodeDescriptor(nexa::sLONG* line) override;
  IQzLanguageContext* GetInterpretedContext() override { return fInterpreted; }
  VDBLanguageContext_compiled* GetCompiledContext() override { return fCompiled; }
  void SetProcessOption(bool option) override;
  bool CompareVariableReferences(const VariableReference* a, const VariableReference* b) override;
  uint8_t* PeekVariable(nexa::sLONG scope, const uint8_t* name, nexa::sLONG level) override;
  void OnAbort() override;
  void OnClearAbort() override;
  nexa::sWORD ExecuteMethodCall(calcblock* block, const LanguageMethodCall& call) override;
  nexa::sWORD ExecuteFormula(calcblock* block, Handle tokens, ValueCell* result) override;

 protected:
  ~VDBLanguageContext_modecomp() override;

 private:
  IQzLanguageContext* fInterpreted;
  VDBLanguageContext_compiled* fCompiled;
};

// A compiled-mode root: an interpreted and a compiled root of the database; null (and nothing
// kept) when either cannot be made.
IQzLanguageRoot* NewModeCompRoot(ICompiledCodeDatabase* database, IQzLanguageRoot* parentRoot);
