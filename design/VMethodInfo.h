#pragma once
// What the method list knows of one project method, as the language asks for it.
#include "database/VQzDatabase.h"

class VMethodInfo : public nexa::VRefCountable {
 public:
  VMethodInfo(VQzDatabase* database, nexa::sLONG identifier) : fDatabase(database), fIdentifier(identifier) {}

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
  VQzDatabase* fDatabase;  // not retained
  nexa::sLONG fIdentifier;
  bool fUnavailable = false;
  bool fExecuteOnServer = false;
};
