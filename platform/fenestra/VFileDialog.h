#pragma once
// The file dialogs: a dialog window that walks the folders (a list of the folder's sub-folders
// and of its files of the kinds asked for, ".." first to go up), an entry for the name, and the
// buttons bOK and bCancel. VGetFileDialog chooses an existing file (or a folder with
// kFileDialogChooseFolder); VPutFileDialog names a file to write, existing or not.
// The frames carry names for event scripts: "folder" (the folder shown), "files", "name".
#include <string>
#include <vector>

#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VFilePath.h"

namespace nexa {

class VFile;

enum : uLONG {
  kFileDialogChooseFolder = 0x1,  // the choice is a folder, not a file
  kFileDialogMultiple = 0x2,      // an open dialog takes several names: "a.txt" "b.txt" in the entry
  kFileDialogAnyPath = 0x410000   // either bit: the file chosen need not exist (open dialogs)
};

class VFileDialog {
 public:
  virtual ~VFileDialog();
  void SetFlags(uLONG flags) { fFlags = flags; }
  uLONG GetFlags() const { return fFlags; }
  void SetDialogVariant(sLONG variant) { fVariant = variant; }
  void SetMessage(const VString& message) { fMessage = message; }
  void SetDefaultFolder(const VFilePath& folder) { fFolder = folder; }
  void SetDefaultFileName(const VString& name) { fDefaultName = name; }
  // The extensions shown ("txt", "pdf"; none: every file).
  void SetFileTypes(const std::vector<std::string>& extensions);
  void SetParentWindow(const VWindow& parent) { fParent = parent; }
  // A push button "bExtra" beside Cancel that closes the dialog as cancelled; its press is
  // remembered (empty: none).
  void SetExtraButton(const VString& label) { fExtraLabel = label; }
  bool WasExtraButtonPressed() const { return fExtraPressed; }
  // Every file chosen, the first as Run gives it (several with kFileDialogMultiple).
  const std::vector<VFilePath>& GetChosenPaths() const { return fChosenAll; }
  // Shows the dialog and runs until the user chooses or cancels; false when cancelled (and at
  // once when nobody can act: the dialog's default is to cancel).
  bool Run(VFilePath& outPath);
  // The file chosen (retained by the caller), null when cancelled.
  VFile* RunAndRetainFile();

  // What the dialog shows now (while it runs).
  const VFilePath& GetCurrentFolder() const { return fFolder; }
  const std::vector<VFilePath>& GetListedPaths() const { return fListed; }

 protected:
  explicit VFileDialog(bool save);
  bool IsSave() const { return fSave; }

 private:
  struct Controls;
  void Browse(const VFilePath& folder);
  // Return, a double click or bOK: a folder named opens, a file named is chosen when it may be.
  void Accept();
  bool Listed(const VFilePath& path) const;

  bool fSave;
  uLONG fFlags = 0;
  sLONG fVariant = 0;
  VString fMessage, fDefaultName;
  std::vector<std::string> fTypes;
  VFilePath fFolder;
  VWindow fParent;
  std::vector<VFilePath> fListed;
  Controls* fControls = nullptr;
  VFilePath fChosen;
  std::vector<VFilePath> fChosenAll;
  VString fExtraLabel;
  bool fExtraPressed = false;
  bool fDone = false;
};

class VGetFileDialog : public VFileDialog {
 public:
  VGetFileDialog() : VFileDialog(false) {}
};

class VPutFileDialog : public VFileDialog {
 public:
  VPutFileDialog() : VFileDialog(true) {}
};

}  // namespace nexa
