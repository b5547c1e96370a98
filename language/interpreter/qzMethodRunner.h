#pragma once
// Runs a project method by name, with a parameter list, in the current process: what program
// code outside the interpreter uses to call the application's methods (start-up, settings,
// other subsystems).
//
//   _qzMethodRunner runner;
//   if (runner.SetMethodName(name)) {
//     VLanguageParameterList list(1 + 2, VT_REAL);
//     list.SetLong(1, 7);
//     list.SetString(2, text);
//     if (runner.Run(list)) result = list.GetReal(0);
//   }
#include <memory>

#include "language/values/VLanguageParameterList.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class IInterpreterContext;

class _qzMethodRunner : public nexa::VObject {
 public:
  _qzMethodRunner();
  explicit _qzMethodRunner(const nexa::VString& componentName);
  ~_qzMethodRunner() override;

  void SetComponentName(const nexa::VString& name);
  // True when the current process's context has the method: the context the application
  // installed (SetCurrentInterpreterContextProvider), else the current process record's.
  bool SetMethodName(const nexa::VString& name);
  // Database methods run through the database; none is reachable here yet: false.
  bool SetMethodNumber(nexa::uWORD kind);
  // Runs the method with the list (cell 0 the result) in the current process's context; true
  // when it ran without error.
  bool Run(VLanguageParameterList& parameters);
  // The same in a given context.
  bool RunIn(IInterpreterContext* context, VLanguageParameterList& parameters);

 private:
  nexa::uWORD fDatabaseMethodKind = 0;
  nexa::VString fMethodName;
  std::unique_ptr<nexa::VString> fComponentName;
};
