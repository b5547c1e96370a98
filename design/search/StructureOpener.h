#pragma once
// The structure opener: a small structure file holding the structure definition of the open
// database and the path of its current data file, so that opening it opens that data file.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/fundus/VString.h"

class VQzDatabase;

// The data file as the opener names it: below the opener's folder (compared without regard to
// case) that folder becomes a single "\", elsewhere the full path.
nexa::VString OpenerDataFilePath(const std::filesystem::path& dataFile, const std::filesystem::path& openerFolder);
// A new structure at the file (which must not exist) from the database's definition, its UUID and
// collation kept, whose information names the data file and marks it an opener. False, nothing
// left at the file, when the definition or the structure could not be made; why in problems.
bool WriteStructureOpener(VQzDatabase* database, const std::filesystem::path& file,
                          std::vector<std::string>* problems = nullptr);
// Opens the application again on a structure and a data file; none installed: the question to
// open the opener is not asked.
using StructureReopener = std::function<void(const nexa::VString& structure, const nexa::VString& data)>;
void SetStructureReopener(StructureReopener reopen);
// The design command: a save dialog proposing the data file's name with "_opener", the opener
// written with the extension "QZB", its failure alerted; once written, the offer to open it now.
void CreateStructureOpener(VQzDatabase* database);
