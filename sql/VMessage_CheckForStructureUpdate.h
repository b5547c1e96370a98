#pragma once
// After SQL changed the structure (a table or a field made by a statement), the application
// brings its own structure objects up to date: table proxies for new tables, fields that
// follow the engine. The check runs in the controller task when there is one, and in the
// caller's task otherwise; the caller waits for it either way.
#include "platform/fundus/VMessage.h"

class VQzControllerTask;

class VMessage_CheckForStructureUpdate final : public nexa::VMessage {
 public:
  VMessage_CheckForStructureUpdate(VQzControllerTask* controller, nexa::uBYTE mode, nexa::VRefCountable* stamp)
      : fController(controller), fMode(mode), fStamp(stamp) {}
  bool GetUpdated() const { return fUpdated; }
  // The application's check: true when the host's structure changed since it last followed it.
  static bool CheckApplicationStructure(nexa::uBYTE mode, nexa::VRefCountable* stamp);

 protected:
  void DoExecute() override;

 private:
  [[maybe_unused]] VQzControllerTask* fController;
  nexa::uBYTE fMode;  // 0 a local check, 1 after a change the server reported
  nexa::VRefPtr<nexa::VRefCountable> fStamp;
  bool fUpdated = false;
};

// Runs the check (mode 0: local); true when the structure was updated.
bool CheckForStructureUpdate(nexa::uBYTE mode, nexa::VRefCountable* stamp = nullptr);
// After a statement that changed the structure. This program has no application server yet, so
// the check is always the local one.
void CheckForStructureUpdateAfterChange();
