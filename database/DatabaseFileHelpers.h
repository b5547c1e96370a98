#pragma once
// The documents that go with a database: maintenance log names, the data file remembered with a
// structure, relative paths, structure definitions in XML and new structures made from them, and
// the first resources of a new structure.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/storex/DBQzBag.h"
#include "resources/CPseudoResContainer.h"

class VQzDatabase;

// The maintenance log of a kind (GetMaintenanceLogFile) in the database's "Logs" folder
// (created), named after its structure file (or its name); empty when there is none.
std::string GetDatabaseLogFile(nexa::sLONG kind, const VQzDatabase& database);
// In the folder "Logs" beside the data file (created), named after the data file.
std::string GetDataFileLogFile(nexa::sLONG kind, const std::string& dataFile);

// "data_file_path" of the information stored with a structure file; outKind 1 for a compiled
// structure (".QZC") without information, else 0. Error 401 of 'nexa' when it holds none, 1 when
// the engine cannot read the structure.
nexa::VError ReadRememberedDataFilePath(const std::string& structureFile, nexa::VString& out, nexa::sLONG* outKind);
nexa::VError GetRememberedDataFilePath(nexa::VString& out);  // of the open host database
nexa::VError SetRememberedDataFilePath(VQzDatabase& database, const nexa::VString& path);

// A text naming a file: ":a:b" is taken with "\" for each ":", a text beginning with "\" is
// resolved against the reference file's folder, any other text is a full path. Empty for an
// empty text.
std::string ResolveRelativeFilePath(const std::string& referenceFile, const nexa::VString& text);

// A structure definition (root "base") in the engine's form, for a new structure; null when the
// file is missing or does not parse, with the reason (and where in the text) in problem.
nexa::VRefPtr<nexa::DBQzBag> ReadEngineDefinition(const std::string& file, std::string* problem = nullptr);

// Makes a new structure file (it must not exist) from a definition (none: an empty structure):
// its tables, fields, relations and indexes, then the default resources of a new structure.
// False when the engine cannot make it or an element cannot be made; problems lists why.
// unsynced: the file is made under another name and synced by the caller before it is renamed into
// place (DBQzBaseOptions::unsynced).
bool CreateStructureFromDefinition(const std::string& structureFile, const std::string& definitionFile,
                                   std::vector<std::string>* problems = nullptr);
bool CreateStructureFromDefinition(const std::string& structureFile, const nexa::DBQzBag* definition,
                                   std::vector<std::string>* problems = nullptr, bool unsynced = false);

// The first resources of a new structure, each with id 0: the parameter resource, the users and
// groups, 'LIBA' (4 zero bytes), 'OLGV' (3 zero bytes), the empty method list (84 bytes whose
// first word is -1) and 'LiHe' (1 zero byte). True.
bool WriteDefaultStructureResources(CPseudoResContainer& container);

// The client's local folder of a server: "ClientLocal" beside the program when it exists, else a
// folder of the product's cache named after the server and its address.
std::string GetClientLocalFolder(const std::string& serverName, const std::string& address);

// 20 and 21 give 21, 22 and 23 give 23, 24 and 25 give 25, 30 and 31 give 31, 32 and 33 give 33,
// 40 and 41 give 41; any other code -1.
nexa::sLONG PairedCodeToOdd(nexa::sLONG code);

// The components of a Components folder in the order they open: its structure files (".QZB",
// ".QZC") by name, then its packages (".qzbase" folders) by name, each by the file it holds of
// the mode's kind (".QZC" compiled), else of the other. Empty when there is no such folder.
std::vector<std::filesystem::path> ListComponentFiles(const std::filesystem::path& folder, bool compiled);
