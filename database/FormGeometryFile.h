#pragma once
// Where the saved window geometry of a form lives: beside the structure file, in
// "Preferences/FormGeometry", one JSON file per form, in a folder per table for a table's forms.
#include <string>

#include "platform/fundus/VString.h"

class VDBQzTableProxy;
class VQzDatabase;

// The file's path; empty when the database has no structure file or the name is empty. The
// file need not exist.
std::string FindFormGeometryFile(VQzDatabase* database, VDBQzTableProxy* table, const nexa::VString& formName);
