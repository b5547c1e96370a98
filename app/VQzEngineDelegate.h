#pragma once
// The application's side of the legacy toolbox's host interface: one object in the process,
// made when the toolbox starts and removed when the application ends, forwarding each request
// to the application's services (its resource chain, localization, processes).
#include <memory>

#include "legacy/toolbox/engine/IEngineDelegate.h"

class VQzResourceFile;

class VQzEngineDelegate : public oldbox::IEngineDelegate {
 public:
  VQzEngineDelegate();
  ~VQzEngineDelegate() override;
  VQzEngineDelegate(const VQzEngineDelegate&) = delete;
  VQzEngineDelegate& operator=(const VQzEngineDelegate&) = delete;

  // Deletes the current file and keeps the new one.
  void SetResourceFile(VQzResourceFile* file);
  // Disposes of the resource handles the file still holds (before the toolbox's memory
  // manager goes).
  void ReleaseHeldResources();

  oldbox::VResourceFile* GetResourceFile() override;
  // The application's converter tables of a script, built from ICU as the table generator
  // builds them.
  bool GetConverterTables(oldbox::sLONG script, oldbox::VConverterDescriptor* outDescriptor) override;
  oldbox::sLONG GetVersion() override;
  void YieldIfDue() override;
  void Yield() override;
  oldbox::sLONG GetCurrentProcess() override;
  bool GetIndexedString(oldbox::sLONG listId, oldbox::sLONG index, oldbox::VString& out) override;
  bool LocalizeKey(const oldbox::VString& key, oldbox::VString& out) override;

 private:
  std::unique_ptr<VQzResourceFile> fResourceFile;
};

// Makes the one delegate and gives it the file, when there is none yet (the file is then the
// caller's still).
void InstallEngineDelegate(VQzResourceFile* file);
VQzEngineDelegate* GetEngineDelegate();
void RemoveEngineDelegate();
