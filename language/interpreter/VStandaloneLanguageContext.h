#pragma once
// A language context of its own: its process and interprocess variables, a table of locals per
// running call level, and project methods registered by name. It runs methods without a
// database, which is what start-up scripts, tools and the interpreter's own checks need; the
// database's contexts reach the interpreter through the same interface.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "language/interpreter/IInterpreterContext.h"
#include "language/interpreter/LanguageNameMatch.h"
#include "language/interpreter/VQzTokens.h"
#include "platform/fundus/VErrorContext.h"
#include "runtime/IQzLanguageErrorContext.h"

class VStandaloneLanguageContext : public IInterpreterContext, public IQzLanguageErrorContext {
 public:
  VStandaloneLanguageContext();
  ~VStandaloneLanguageContext() override;
  VStandaloneLanguageContext(const VStandaloneLanguageContext&) = delete;
  VStandaloneLanguageContext& operator=(const VStandaloneLanguageContext&) = delete;

  // Methods by name (case does not count); the code is retained.
  void DefineMethod(const nexa::VString& name, VQzTokens* code);
  bool HasMethod(const nexa::VString& name) const;
  bool HasProjectMethod(const nexa::VString& name) override { return HasMethod(name); }
  // Runs a project method in the current process: cells 0..count, cell 0 the result. The
  // method's pending code (0 when it ended normally, -10508 when there is no such method).
  nexa::sWORD RunMethod(const nexa::VString& name, nexa::sLONG count, ValueCell* cells);

  void SetErrorHandlerName(const nexa::VString& name);
  void SetUnicodeMode(bool unicode) { fUnicode = unicode; }
  void SetStrictOption(bool strict) { fStrict = strict; }
  void SetProcessOption(bool option) { fProcessOption = option; }
  nexa::VErrorContext* GetLastErrors() const { return fLastErrors.Get(); }
  // Reads a process (1) or interprocess (2) variable by name into a copy; false when missing.
  bool CopyVariable(uint8_t scope, const nexa::VString& name, ValueCell* out);

  // IInterpreterContext
  bool GetVariable(uint8_t scope, const uint8_t* name, nexa::sLONG owner, ValueCell* out, bool* outDeclared) override;
  nexa::sWORD SetVariable(uint8_t scope, const uint8_t* name, nexa::sLONG owner, ValueCell* value,
                          nexa::sLONG options) override;
  nexa::sLONG GetVariableOwner(uint8_t scope) override;
  nexa::sWORD CallProjectMethod(calcblock& caller, const nexa::VString& name, nexa::sLONG count,
                                ValueCell* cells) override;
  bool GetErrorHandlerFlag() override { return fHandlerInstalled; }
  void SetErrorHandlerFlag(bool installed) override { fHandlerInstalled = installed; }
  void GetErrorHandlerName(nexa::VString& out) override { out = fHandlerName; }
  nexa::sWORD CollectLastErrors() override;
  IQzLanguageErrorContext* GetErrorContext() override { return this; }
  bool IsAborting() override { return fAborting; }
  bool IsStrictOptionSet() override { return fStrict; }
  bool IsUnicodeMode() override { return fUnicode; }
  bool GetProcessOption() override { return fProcessOption; }
  bool CompareVariableReferences(const VariableReference& a, const VariableReference& b) override;
  calcblock* SwapCurrentCalcblock(calcblock* block) override;
  calcblock* GetCurrentCalcblock() override { return fCurrentBlock; }
  void GetCurrentMethodName(nexa::VString& out) override;

  // IQzLanguageErrorContext
  bool HasErrorHandler() const override { return fHandlerInstalled; }
  void HandleErrors(nexa::VErrorContext* errors) override;
  void AbortExecution(bool forGood) override;
  bool IsAborting() const override { return fAborting; }
  bool IsCurrentMethodTraceable() const override { return false; }
  bool CurrentMethodHasCode() const override { return !fCalls.empty(); }
  void GetCurrentMethodInfo(nexa::VString& location, nexa::sLONG& line) const override;
  void GetCurrentCodeText(nexa::VString& text) const override;
  void StartTracing(nexa::sLONG) override {}
  void InterruptCurrentBlock() override;

 private:
  struct Variable {
    ValueCell cell;
    bool declared = false;
  };
  using Table = std::map<std::string, Variable>;
  struct Call {
    nexa::VString method;
    Table locals;
  };

  Table* TableFor(uint8_t scope, nexa::sLONG owner);
  static void ClearTable(Table& table);

  std::map<nexa::VString, nexa::VRefPtr<VQzTokens>, LanguageNameLess> fMethods;
  Table fProcess;
  Table fInterprocess;
  std::vector<std::unique_ptr<Call>> fCalls;
  calcblock* fCurrentBlock = nullptr;
  nexa::VString fHandlerName;
  bool fHandlerInstalled = false;
  bool fAborting = false;
  bool fUnicode = true;
  bool fStrict = false;
  bool fProcessOption = true;
  nexa::VRefPtr<nexa::VErrorContext> fLastErrors;
};
