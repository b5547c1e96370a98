#pragma once
// The internal dialog database: the program's own forms (its dialogs), kept in a structure built
// from the program's resources (app/Resources/Dialogs by qzbuild) and opened read-only at
// start-up, beside whatever application runs. It has no data and no user; its forms run with
// their variables in the process that shows them.
#include <string>

#include "database/VQzDatabase.h"

class VQzDatabase_dialQz : public VQzDatabase_component {
 public:
  explicit VQzDatabase_dialQz(const std::string& structurePath);

  bool IsDialogDatabase() const override { return true; }
  bool IsComponent() const override { return false; }
  VQzDatabase* GetHostDatabase() override { return this; }
  VQzDatabase_application_impl* GetApplicationDatabase() override;
  void GetName(nexa::VString& out, bool withoutExtension = false) const override;
  using VQzDatabase::GetName;
  void GetReferenceName(nexa::VString& out) const override;
  // The program's tips come with its resource files, read once: they are read-only, and the
  // structure keeps none.
  void UseResourceFileTips();

 protected:
  ~VQzDatabase_dialQz() override = default;
};

// The dialog database of that structure file, opened; null when it cannot be.
nexa::VRefPtr<VQzDatabase_dialQz> CreateDialogDatabase(const std::string& structurePath);
// Where the program finds its dialog database: $QZ_DIALOG_DATABASE, else "dialQz.QZB" beside the
// executable, else in its "Resources" folder. Empty when none exists.
std::string FindDialogDatabaseFile(const std::string& executableFolder);

// The program-wide dialog database (not retained); null while none is open.
VQzDatabase* GetDialogDatabase();
void SetDialogDatabase(VQzDatabase* database);
