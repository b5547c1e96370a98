#pragma once
// The program's well-known folders, asked by kind number.
//
// On this system the program's own folders are laid out beside the executable: 'EXEC' and 'BNDL'
// are the executable's folder, 'RSRC' its "Resources" subfolder, 'DTDs', 'XSDs' and 'XSLs' the
// "DTD", "XSD" and "XSL" folders in Resources, 'QZEX' "Extensions", 'NCMP' "Native Components"
// and 'PLST' the executable's folder. The product's per-user folders follow the XDG base
// directories, each with the subfolder "Qz": number 4 and 7 in $XDG_DATA_HOME, 5 in
// $XDG_CONFIG_HOME (where QZ.INI lives), 6 in $XDG_STATE_HOME and 9 in $XDG_CACHE_HOME; the
// system folder number 7 is $XDG_DATA_HOME itself.
#include <filesystem>
#include <string>

#include "platform/fundus/Kernel.h"

// What the folders ask of a database object; the database object implements it.
class IStandardFolderDatabase {
 public:
  virtual ~IStandardFolderDatabase();
  virtual std::filesystem::path GetStructureFilePath() const = 0;  // empty when none
  virtual std::filesystem::path GetDataFilePath() const = 0;       // empty when none
  // The application database that owns this one (itself for the application database).
  virtual const IStandardFolderDatabase* GetOwningApplicationDatabase() const = 0;
  virtual std::string GetName() const = 0;  // UTF-8
  virtual bool IsInternalDialogDatabase() const = 0;
  // The owning application database's construct flag: set on the client side of a server.
  virtual bool IsApplicationConstructFlagSet() const = 0;
};

// The host database (the application's current database), used where a kind falls back on it.
// Not owned; null when none.
void SetStandardFolderHostDatabase(const IStandardFolderDatabase* host);

// Localized folder names of string list 10135; without a provider every name is its default.
using LocalizedFolderNameProvider = bool (*)(nexa::sLONG listId, nexa::sLONG index, std::string* name);
void SetLocalizedFolderNameProvider(LocalizedFolderNameProvider provider);

// The folder of a kind, created with its missing parents when create is set; an empty path when
// the kind has no folder, when a database it needs is missing, or when the folder does not exist
// and cannot (or may not) be created. Failures are never reported beyond the empty result.
std::filesystem::path GetStandardFolder(nexa::sLONG kind, bool create, const IStandardFolderDatabase* database);

// The toolbox's folders behind the kinds (see above); empty for an unknown code or number.
std::filesystem::path GetProcessFolder(nexa::OsType kind);
std::filesystem::path GetProductSystemFolder(nexa::sLONG number);
std::filesystem::path GetSystemFolder(nexa::sLONG number);
