#pragma once
// A project method as the method list describes it, and what the language asks of it.
#include "database/VQzDatabase.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VMethodInfo : public nexa::VRefCountable {
 public:
  VMethodInfo() = default;
  VMethodInfo(VQzDatabase* database, nexa::sLONG identifier) : fDatabase(database), fIdentifier(identifier) {}

  // The name as the method list spells it.
  virtual void GetName(nexa::VString& out) const { out.Clear(); }
  // The method's code exists and it is not deleted; without `allowInvisible` it must not be
  // invisible either.
  virtual bool IsUsable(bool /*allowInvisible*/) const { return !fUnavailable; }
  // Marked as callable through the web server's action URL.
  virtual bool IsAvailableThroughActionURL() const { return false; }

  nexa::sLONG GetIdentifier() const { return fIdentifier; }
  VQzDatabase* GetDatabase() const { return fDatabase; }
  bool IsUnavailable() const { return fUnavailable; }
  void SetUnavailable(bool unavailable) { fUnavailable = unavailable; }
  bool IsExecutedOnServer() const { return fExecuteOnServer; }
  void SetExecutedOnServer(bool onServer) { fExecuteOnServer = onServer; }
  // Whether the method has its code resource.
  bool GetCodeResource(nexa::sLONG /*option*/) const { return fDatabase && fDatabase->HasCodeResource(fIdentifier); }

 protected:
  ~VMethodInfo() override = default;

 private:
  VQzDatabase* fDatabase = nullptr;  // not retained
  nexa::sLONG fIdentifier = 0;
  bool fUnavailable = false;
  bool fExecuteOnServer = false;
};
