#pragma once
// The host callback object handed to the compiler: through it the compiler reads and writes the
// structure's resources, reports progress and errors, asks whether to go on, converts text, and
// has the host declare the database's tables and fields to it.
#include <string>

#include "design/compiler/QzCompilerInterface.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "runtime/LegacyHandles.h"

class ACompiler;
class VDBQzTableProxy;
class VQzFormulaBuilder;

// Progress of the running compiler, as the compiler window shows it.
struct ACompilerProgress {
  nexa::sLONG phase = 0;
  nexa::VString itemText;
  nexa::sLONG current = 0, total = 0, extra1 = 0, extra2 = 0;
  bool pause = false;
  bool abort = false;
};

// The compiler's type code of a field's language value type.
nexa::sLONG CompilerFieldTypeCode(nexa::sLONG valueType);
// A method record's counted name as the compiler takes it: 31 characters at most, its length
// byte saying how many were kept; the rest of out is zero.
void MethodRecordCountedName(const nexa::uBYTE* record, uint8_t (&out)[256]);

class DQzCtoQz : public qzcompiler::IQzCtoQz, public nexa::VObject {
 public:
  explicit DQzCtoQz(ACompiler* owner) : fOwner(owner) {}

  qzcompiler::Block GetApplicationResource(uint32_t type, int16_t id) override;
  qzcompiler::Block GetStructureResource(uint32_t type, int16_t id) override;
  int16_t PutStructureResource(uint32_t type, int16_t id, const void* data, int32_t size) override;
  void BeginPhase(int32_t phase, const char* title) override;
  void SetProgress(int32_t current, int32_t total, int32_t extra1, int32_t extra2, const char* text, int32_t,
                   int32_t) override;
  void ReportError(int32_t methodRef, int32_t line, const uint8_t* methodName, const char* message,
                   int32_t messageLength, int32_t isError, int32_t, int32_t) override;
  bool CanContinue() override;
  bool DeclareDatabaseMethods() override;
  bool DeclareProjectMethods() override;
  bool IsHostReady() override { return true; }
  void DeclarePluginCommands() override;
  bool DeclareConstants() override;
  void DeclarePluginResources() override;
  bool DeclareTables() override;
  bool DeclareForms() override;
  bool DeclareComponents() override;
  void IgnoredCall1(int32_t, int32_t, int32_t, int32_t) override {}
  void WriteTypingMethod(const qzcompiler::TypingDeclaration* records, int32_t count, const uint8_t* names,
                         int32_t kind) override;
  void WriteSymbolFile(const char* text, int32_t length) override;
  int16_t GetApplicationResourceFile() override { return 0; }
  bool DeclareFormObjects(void* context, int32_t formRef, int16_t table) override;
  void IgnoredCall2(int32_t) override {}
  void IgnoredCall3() override {}
  bool MacToUnicode(const uint8_t** source, uint16_t** destination, uint16_t* destinationEnd, int32_t count) override;
  bool UnicodeToMac(const uint16_t** source, uint8_t** destination, uint8_t* destinationEnd, int32_t count) override;
  bool MacToUnicode2(const uint8_t** source, uint16_t** destination, uint16_t* destinationEnd, int32_t count) override {
    return MacToUnicode(source, destination, destinationEnd, count);
  }
  bool CopyBytes(const uint8_t** source, uint8_t** destination, uint8_t* destinationEnd, int32_t count) override;
  void UppercaseCountedText(uint8_t* text, int32_t capacity) override;
  void GetLocalizedString(int32_t list, int32_t index, uint8_t* outText, int32_t capacity) override;
  void CheckSQLBlock(const uint8_t* const* lines, int32_t lineCount, void* context, qzcompiler::TokenList listA,
                     int32_t whereClause) override;
  int32_t GetZero() override { return 0; }
  void TokensToCountedText(const void* tokens, int32_t length, int32_t start, uint8_t* outText,
                           int32_t capacity) override;

  // The SQL of a block as the engine read it last (a WHERE clause after its query's start).
  const nexa::VString& GetLastSQLText() const { return fLastSQLText; }
  // A reference's tokens for the compiler: each local variable becomes a parameter of the
  // expression's list (and goes to list A); the count of locals met grows.
  void SendExpressionTokens(Handle expression, VQzFormulaBuilder& out, qzcompiler::TokenList listA,
                            nexa::sLONG& ioLocals);
  // One variable as a target: false for anything but one variable token (globals only when
  // emitted); a variable sent goes to list A.
  bool SendSQLVariableTokens(const nexa::VString& text, qzcompiler::TokenList listA, bool* outIsLocal,
                             bool emitGlobals);

  ACompilerProgress& GetProgress() { return fProgress; }
  // What runs when the compiler yields (the compiler process gives the other processes their
  // turn there); none: nothing.
  using YieldHandler = void (*)(void* argument);
  void SetYieldHandler(YieldHandler handler, void* argument) {
    fYield = handler;
    fYieldArgument = argument;
  }
  void Yield() {
    if (fYield) fYield(fYieldArgument);
  }
  // The fields of a table (or of a subtable inside parentField); the last compiler answer.
  bool DeclareFields(const VDBQzTableProxy* proxy, int16_t table, int16_t parentField);
  // The forms of one list (the project's when table is 0); the last answer.
  bool DeclareFormsOfList(const class VFormList* list, int16_t table);

 private:
  struct SQLParse;
  bool ParseSQLText(const uint8_t* const* lines, int32_t lineCount, SQLParse& outParse, nexa::sLONG& outCount,
                    bool whereClause);

  ACompiler* fOwner;
  ACompilerProgress fProgress;
  nexa::VString fLastSQLText;
  YieldHandler fYield = nullptr;
  void* fYieldArgument = nullptr;
};
