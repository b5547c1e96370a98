#pragma once
// What the language asks of a database object (the host application database, a component, the
// internal dialog database): its methods and their code, its components, its settings and the
// language contexts of the current process. The database objects, above the language, implement
// it.
#include <atomic>

#include "platform/fundus/Kernel.h"

namespace nexa {
class VIntlMgr;
class VString;
}  // namespace nexa
class VDBBaseContext;
class VDBLanguageContext;
class VMethodInfo;
class VQzTokens;

class IQzLanguageDatabase {
 public:
  // A project method by name, retained; null for an unknown name.
  virtual VMethodInfo* FindMethodInfo(const nexa::VString& name) = 0;
  virtual VMethodInfo* RetainMethodInfo(nexa::sLONG identifier) = 0;
  virtual bool GetMethodName(nexa::sLONG identifier, nexa::VString& out) = 0;
  virtual bool HasCodeResource(nexa::sLONG identifier) = 0;
  // A method's tokens (new reference); null with the failure code (-5 when the resource cannot
  // be read).
  virtual VQzTokens* LoadCodeTokens(nexa::sLONG identifier, nexa::sWORD* outError) = 0;
  // Code is kept in memory once read; this looks once at the stored code for a change made by
  // another program, so that the next load sees it. For the start of a run, not for every call.
  virtual void CheckForCodeChanges() {}
  // A count that moves whenever a method name may find another method or a method other code:
  // what a caller resolved at one count still holds while it stays. 0: no such count, resolve
  // at every call. Read on every call of a method, hence where the database keeps it.
  nexa::uLONG8 GetCodeEpoch() const { return fCodeEpoch ? fCodeEpoch->load(std::memory_order_acquire) : 0; }
  // Whether the debugger may trace the method (0: no method).
  virtual bool IsMethodTraceable(nexa::sLONG identifier) = 0;
  // Text variables take the Unicode text kind (a component answers as its host).
  virtual bool IsUnicodeMode() = 0;
  // The database is the client side of a remote server.
  virtual bool IsRemoteDatabase() const = 0;
  // Components, numbered from 1; null outside.
  virtual nexa::sLONG CountSubDatabases() = 0;
  virtual IQzLanguageDatabase* GetSubDatabase(nexa::sLONG n) = 0;
  // The settings whose clone each main context of the database keeps.
  virtual nexa::VIntlMgr* GetIntlMgr() = 0;
  virtual VDBLanguageContext* GetCurrentLanguageContext() = 0;
  virtual VDBLanguageContext* NewProcessContext(VDBBaseContext* baseContext, VDBLanguageContext* parentContext) = 0;
  // Runs the context's error-handling method for a language error code.
  virtual nexa::sWORD CallErrorHandler(VDBLanguageContext* context, nexa::sWORD code) = 0;

 protected:
  virtual ~IQzLanguageDatabase() = default;
  const std::atomic<nexa::uLONG8>* fCodeEpoch = nullptr;  // null: no such count
};
