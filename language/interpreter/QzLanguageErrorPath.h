#pragma once
// The language contexts as the runtime's error path sees them: the error-handling method, the
// abort state, the running method and its line, tracing and the interrupt of the running block.
#include "runtime/IQzLanguageErrorContext.h"

class VDBLanguageContext;

class VQzLanguageErrorContext : public IQzLanguageErrorContext {
 public:
  explicit VQzLanguageErrorContext(VDBLanguageContext* context) : fContext(context) {}

  bool HasErrorHandler() const override;
  // The language error code of the errors goes to the error-handling method of the database.
  void HandleErrors(nexa::VErrorContext* errors) override;
  void AbortExecution(bool forGood) override;
  bool IsAborting() const override;
  bool IsCurrentMethodTraceable() const override;
  bool CurrentMethodHasCode() const override;
  void GetCurrentMethodInfo(nexa::VString& location, nexa::sLONG& line) const override;
  void GetCurrentCodeText(nexa::VString& text) const override;
  void StartTracing(nexa::sLONG reason) override;
  void InterruptCurrentBlock() override;

 private:
  VDBLanguageContext* fContext;  // not retained: it owns this object
};

// Connects the error path to the blocks' contexts and to the current process's context, keeping
// the hooks other subsystems installed.
void InstallLanguageErrorPathHooks();
