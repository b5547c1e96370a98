#pragma once
// The design explorer's folders of a structure, in their order: each with its name, whether it
// lies in the trash, and the project methods (by code id) and project forms (by form key) it
// holds; an object in no folder is at the top level. Kept as the structure's resource 'EXFO' 1,
// a value bag in XML: <folders><folder name="..." trashed="0"><method id="12"/><form key="3"/>
// </folder>...</folders>.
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
  };

  // Reads the folders of the structure; a resource that does not read gives none.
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
  bool Save() const;

 private:
  VQzDatabase& fDatabase;
  std::vector<Folder> fFolders;
};
