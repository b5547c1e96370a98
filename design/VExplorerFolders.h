#pragma once
// The design explorer's groups of a structure seen as a flat list of folders, by group id: each
// with its name, whether it lies in the trash, and the project methods (by code id) and project
// forms (by form key) it holds directly; an object in no folder is at the top level. The groups
// themselves belong to the explorer, which installs the store that reads and writes them.
//
// Earlier versions kept folders of their own as the structure's resource 'EXFO' 1, a value bag
// in XML: <folders><folder name="..." trashed="0"><method id="12"/><form key="3"/></folder>
// </folders>. The explorer reads it once into its groups and removes it.
#include <vector>

#include "platform/fundus/VString.h"

class VQzDatabase;

class VExplorerFolders {
 public:
  struct Folder {
    nexa::VString name;
    bool trashed = false;
    std::vector<nexa::sLONG> methods;  // code ids
    std::vector<nexa::sLONG> forms;    // project form keys
    nexa::sLONG group = 0;             // the group's id; 0 for a folder not stored yet
  };

  // Reads and writes the folders of a database; a store that answers false changes nothing.
  struct Store {
    bool (*read)(VQzDatabase& database, std::vector<Folder>& out) = nullptr;
    bool (*write)(VQzDatabase& database, std::vector<Folder>& folders) = nullptr;
  };
  static void SetStore(const Store& store);
  // The folders of earlier versions, when the structure still has them.
  static bool ReadStoredFolders(VQzDatabase& database, std::vector<Folder>& out);
  static void RemoveStoredFolders(VQzDatabase& database);

  // Reads the folders of the structure; none without a store.
  explicit VExplorerFolders(VQzDatabase& database);

  const std::vector<Folder>& GetFolders() const { return fFolders; }
  // The position of the folder of that name (not in the trash), -1 when none.
  nexa::sLONG FindFolder(const nexa::VString& name) const;
  // The position of the folder that holds the method, -1 at the top level.
  nexa::sLONG GetFolderOfMethod(nexa::sLONG codeID) const;
  // A new folder at the end (an existing name answers that folder).
  nexa::sLONG AddFolder(const nexa::VString& name);
  void SetTrashed(nexa::sLONG folder, bool trashed);
  // Into the folder at that position, or to the top level with -1.
  void MoveMethod(nexa::sLONG codeID, nexa::sLONG folder);
  void MoveForm(nexa::sLONG formKey, nexa::sLONG folder);
  // The empty name: to the top level; a folder's name: into it; an unknown name changes nothing.
  // True when the method moved.
  bool MoveMethodToFolderNamed(nexa::sLONG codeID, const nexa::VString& name);
  // Writes the folders into the structure; false when they could not be written.
  bool Save();

 private:
  VQzDatabase& fDatabase;
  std::vector<Folder> fFolders;
};
