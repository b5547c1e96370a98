#pragma once
// What the error path asks of the language. The language contexts implement the interface; the
// interpreter connects its blocks and the current process's context through the hooks.
#include <string>

#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VString.h"

class calcblock;
struct ValueCell;

class IQzLanguageErrorContext {
 public:
  virtual ~IQzLanguageErrorContext() = default;
  // An error-handling method is installed (on the outermost context).
  virtual bool HasErrorHandler() const = 0;
  // Hands the task's pending errors to the error-handling method.
  virtual void HandleErrors(nexa::VErrorContext* errors) = 0;
  virtual void AbortExecution(bool forGood) = 0;
  virtual bool IsAborting() const = 0;
  virtual bool IsCurrentMethodTraceable() const = 0;
  virtual bool CurrentMethodHasCode() const = 0;
  // The running method's name and line (0 when unknown).
  virtual void GetCurrentMethodInfo(nexa::VString& location, nexa::sLONG& line) const = 0;
  virtual void GetCurrentCodeText(nexa::VString& text) const = 0;
  virtual void StartTracing(nexa::sLONG reason) = 0;
  // Raises the interrupt flag of the current block of the process's main context.
  virtual void InterruptCurrentBlock() = 0;
  // The cell of the process variable of that name, made when missing; null when the context
  // keeps no process variables. The error dialog fills its error stack arrays through it.
  virtual ValueCell* GetProcessVariableCell(const nexa::VString& name) {
    (void)name;
    return nullptr;
  }
};

struct QzErrorPathHooks {
  // The outermost language context of a running block.
  IQzLanguageErrorContext* (*contextOfBlock)(calcblock* block) = nullptr;
  // The current process's context in the host database; false when no database is open.
  bool (*currentContext)(IQzLanguageErrorContext*& context) = nullptr;
  // Whether the current user may edit methods (the edit choice of the dialog).
  bool (*currentUserMayEdit)() = nullptr;
  // Answers the current HTTP request with the error page made from the runtime error XML.
  void (*writeWebErrorPage)(const std::string& xml) = nullptr;
  // The name of a table of the current database.
  bool (*tableName)(nexa::sLONG table, nexa::VString& name) = nullptr;
};
void SetErrorPathHooks(const QzErrorPathHooks& hooks);
const QzErrorPathHooks& GetErrorPathHooks();
