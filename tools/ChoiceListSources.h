#pragma once
// Choice lists in the source folder of an application: choicelists/NAME.txt, one list each,
// named NAME. Each line that is not blank is an item, its text the line without its leading and
// trailing blanks; an item indented two spaces more than the one before it is the first of that
// item's sub-list; a line may end with " | " and its picture ("library picture N", "picture
// resource N", "icon N", or "no picture" for a text that ends like one). qzbuild stores each list as the program stores it (its content as a list
// resource, its name in the lists' directory); forms name the lists their objects use.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/fundus/Kernel.h"

class CPseudoResContainer;

// Reads, checks and stores every list of the source folder's choicelists/ folder. False when a
// list is bad: problems then name the file and the line.
bool StoreChoiceListSources(const std::filesystem::path& sourceFolder, CPseudoResContainer& container,
                            std::vector<std::string>& problems);

// The lists that choicelists/ stored, kept before the resources folder's index is imported.
struct StoredChoiceLists {
  std::vector<nexa::uBYTE> directory;
  std::map<nexa::sLONG, std::vector<nexa::uBYTE>> lists;
};
StoredChoiceLists KeepStoredChoiceLists(const CPseudoResContainer& container);
// After the index was imported: its lists join those of choicelists/ in one directory. False
// (problems name the index and the list) when it wrote over one of those lists or gives a list
// their name or number; nothing of choicelists/ is then lost, as the build fails.
bool JoinImportedChoiceLists(CPseudoResContainer& container, const StoredChoiceLists& kept,
                             const std::filesystem::path& indexFile, std::vector<std::string>& problems);

// The stored lists' numbers by name, as the lists' directory of the container holds them.
std::map<std::string, nexa::sLONG> StoredChoiceListNumbers(const CPseudoResContainer& container);

// Writes the stored lists of the container into the folder's choicelists/ folder.
bool WriteChoiceListSources(const CPseudoResContainer& container, const std::filesystem::path& folder,
                            std::vector<std::string>& problems);

// qzbuild --write-choicelists: the lists of a structure file written into a folder; 0 when done.
int WriteChoiceListSourcesOfStructure(const std::string& structureFile, const std::string& folder);
