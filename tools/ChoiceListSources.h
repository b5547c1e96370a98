#pragma once
// Choice lists in the source folder of an application: choicelists/NAME.txt, one list each,
// named NAME. Each line that is not blank is an item, its text the line without its leading and
// trailing blanks; an item indented two spaces more than the one before it is the first of that
// item's sub-list. qzbuild stores each list as the program stores it (its content as a list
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

// The stored lists' numbers by name, as the lists' directory of the container holds them.
std::map<std::string, nexa::sLONG> StoredChoiceListNumbers(const CPseudoResContainer& container);

// Writes the stored lists of the container into the folder's choicelists/ folder.
bool WriteChoiceListSources(const CPseudoResContainer& container, const std::filesystem::path& folder,
                            std::vector<std::string>& problems);

// qzbuild --write-choicelists: the lists of a structure file written into a folder; 0 when done.
int WriteChoiceListSourcesOfStructure(const std::string& structureFile, const std::string& folder);
