#pragma once
// A legacy string list ('STR#') known by its number (its name is ":" followed by the number),
// written into the resource file beside the target's structure (the structure's path with the
// extension "RSR").
#include <string>
#include <vector>

#include "design/mover/VQzObject.h"

class VQzSTRSharp : public VQzObject {
 public:
  VQzSTRSharp(VQzDatabase* database, nexa::sLONG id);
  QZ_MOVER_OVERRIDES;
  bool IsStringList() const override { return true; }
};

// The structure's resource file path ("RSR" for the extension); empty without a structure file.
std::string GetStructureResourceFilePath(VQzDatabase* database);
// The file's reference number, opened (and created when asked) and put into the database's
// resource chain; -1 when it cannot be had.
nexa::sWORD OpenStructureResourceFile(VQzDatabase* database, bool create);
// Writes the strings as 'STR#' of the number (a new one when the number is taken and replace is
// false); whether the list was written.
bool WriteStringList(VQzDatabase* database, nexa::sLONG& ioID, const std::vector<nexa::VString>& strings, bool replace);
