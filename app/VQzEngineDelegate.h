#pragma once
// The application's side of the legacy toolbox's host interface: one object in the process,
// made when the toolbox starts and removed when the application ends, forwarding each request
// to the application's services (its resource chain, localization, processes).
#include <memory>
#include <string>

#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/intl/VConverterTableFile.h"
#include "legacy/toolbox/intl/VLanguageTables.h"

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
  // Where the build's table generator put the script table files (ScriptNN.ucvt).
  void SetConverterTableFolder(const std::string& folder) { fTableFolder = folder; }
  // The converter tables of a script from its table file, read once and kept; without a
  // readable file, the same tables built from ICU.
  bool GetConverterTables(oldbox::sLONG script, oldbox::VConverterDescriptor* outDescriptor) override;
  // The keyboard mapping file that GetKeyboardMapping reads.
  void SetKeyboardMappingFile(const std::string& file) { fKeyboardMappingFile = file; }
  oldbox::VHandle GetKeyboardMapping() override;
  oldbox::sLONG GetVersion() override;
  void YieldIfDue() override;
  void Yield() override;
  oldbox::sLONG GetCurrentProcess() override;
  bool GetIndexedString(oldbox::sLONG listId, oldbox::sLONG index, oldbox::VString& out) override;
  bool LocalizeKey(const oldbox::VString& key, oldbox::VString& out) override;

 private:
  std::unique_ptr<VQzResourceFile> fResourceFile;
  std::string fTableFolder;
  std::string fKeyboardMappingFile;
  std::unique_ptr<oldbox::VConverterTables> fTables[oldbox::kScriptCount];
  bool fTablesRead[oldbox::kScriptCount] = {};
  bool fTablesRefused[oldbox::kScriptCount] = {};
};

// Makes the one delegate and gives it the file, when there is none yet (the file is then the
// caller's still).
void InstallEngineDelegate(VQzResourceFile* file);
VQzEngineDelegate* GetEngineDelegate();
void RemoveEngineDelegate();
