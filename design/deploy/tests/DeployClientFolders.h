#pragma once
// The folders of a client that is no database of the test's process: its structure's place, the
// construct flag of a client set.
#include <filesystem>
#include <string>

#include "runtime/StandardFolder.h"

class DeployClientFolders : public IStandardFolderDatabase {
 public:
  explicit DeployClientFolders(std::filesystem::path folder) : fFolder(std::move(folder)) {}
  std::filesystem::path GetStructureFilePath() const override { return fFolder / "Shop.QZB"; }
  std::filesystem::path GetDataFilePath() const override { return fFolder / "Shop.QZD"; }
  const IStandardFolderDatabase* GetOwningApplicationDatabase() const override { return this; }
  std::string GetName() const override { return "Shop"; }
  bool IsInternalDialogDatabase() const override { return false; }
  bool IsApplicationConstructFlagSet() const override { return true; }

 private:
  std::filesystem::path fFolder;
};
