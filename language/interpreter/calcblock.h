#pragma once
// The block of one running language call: what every command receives through its call record
// and what the error path consults. The interpreter runs a method's lines inside one block;
// the method run state carries what the main loop needs between lines.
#include <cstdint>

#include "language/interpreter/VQzTokens.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/VObject.h"

class IInterpreterContext;
class VDBLanguageContext;

class calcblock : public nexa::VObject {
 public:
  // Parameters: cells 0..count, cell 0 the result.
  calcblock(IInterpreterContext* context, void* formContext, nexa::sLONG parameterCount = 0,
            ValueCell* parameters = nullptr);
  ~calcblock() override;
  calcblock(const calcblock&) = delete;
  calcblock& operator=(const calcblock&) = delete;

  IInterpreterContext* GetInterpreterContext() const { return fContext; }
  // The database language context the block runs for, when the caller has one (not owned).
  VDBLanguageContext* GetLanguageContext() const { return fLanguageContext; }
  void SetLanguageContext(VDBLanguageContext* context) { fLanguageContext = context; }
  void* GetFormContext() const { return fFormContext; }
  // The form controller of the current form context; none without forms.
  void* GetCurrentFormController() const { return nullptr; }
  void* GetTableProxy() const { return fTableProxy; }
  void SetTableProxy(void* proxy) { fTableProxy = proxy; }
  nexa::sWORD GetTableNumber() const { return fTableNumber; }
  void SetTableNumber(nexa::sWORD table) { fTableNumber = table; }
  nexa::sLONG GetCallOption() const { return fCallOption; }
  void SetCallOption(nexa::sLONG option) { fCallOption = option; }
  nexa::sLONG GetParameterCount() const { return fParameterCount; }
  ValueCell* GetParameters() const { return fParameters; }
  void SetParameters(nexa::sLONG count, ValueCell* cells) {
    fParameterCount = count;
    fParameters = cells;
  }
  // The line being executed (null between lines); errors name it.
  const VQzTokens::Line* GetCurrentLine() const { return fCurrentLine; }
  void SetCurrentLine(const VQzTokens::Line* line) { fCurrentLine = line; }
  // Set from outside (the error dialog's edit choice) to end the method after the line.
  bool IsInterrupted() const { return fInterrupted; }
  void SetInterrupted(bool interrupted) { fInterrupted = interrupted; }

  // The error check of running code: 0 when the task has no error; otherwise the runtime error
  // dialog (-1000 when the process was aborted there, else 0), or, with an error handler
  // installed or dialogs suppressed, the language code of the errors handed to the context.
  // The task's errors are flushed in every case.
  nexa::sWORD CheckPushedError();

 private:
  void* fTableProxy = nullptr;
  nexa::sWORD fTableNumber = 0;
  uint8_t fFlag = 1;
  nexa::sLONG fCallOption = 0;
  const VQzTokens::Line* fCurrentLine = nullptr;
  nexa::sLONG fParameterCount;
  ValueCell* fParameters;
  bool fInterrupted = false;
  IInterpreterContext* fContext;
  VDBLanguageContext* fLanguageContext = nullptr;
  void* fFormContext;
};

// Pushes a syntax error with the code on the block's current line and stores the result of the
// error check as the pending language error code. Nothing without a block.
void RaiseLanguageError(calcblock* block, nexa::sWORD code);
// The same with the position in the line (-1: the whole line) and the kinds that were expected.
void RaiseLanguageErrorAt(calcblock* block, nexa::sWORD code, nexa::sLONG position,
                          const std::vector<nexa::uBYTE>* expectedKinds = nullptr);

// The context of the running process, as the application connects it; null when none.
using CurrentInterpreterContextProvider = IInterpreterContext* (*)();
void SetCurrentInterpreterContextProvider(CurrentInterpreterContextProvider provider);
IInterpreterContext* GetCurrentInterpreterContext();
// The block the current process is running; null when none.
calcblock* GetCurrentCalcBlock();

// Renders a token line as source text for the error messages; empty until a renderer is set.
using TokenLineRenderer = void (*)(const VQzTokens::Line& line, nexa::VString& out);
void SetTokenLineRenderer(TokenLineRenderer renderer);
void RenderTokenLine(const VQzTokens::Line* line, nexa::VString& out);
