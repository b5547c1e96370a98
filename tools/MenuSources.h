#pragma once
// Menu bars in the source folder of an application: menus/NAME.json, one bar each, named NAME.
// A bar holds its menus, each with a title and its items; an item runs a project method (in the
// process that owns the bar, or in a new one), or a standard action, and may open a submenu of
// its own items. qzbuild stores each bar as the structure's stored bars (the bar list and one bar
// resource each); a structure's bars are written back to the same files. The format is told in
// docs/source-folder.md.
#include <filesystem>
#include <string>
#include <vector>

class CPseudoResContainer;

// Reads, checks and stores every bar of the source folder's menus/ folder. False when a bar is
// bad: problems then name the file and the item.
bool StoreMenuSources(const std::filesystem::path& sourceFolder, CPseudoResContainer& container,
                      std::vector<std::string>& problems);

// Writes the stored bars of the container into the folder's menus/ folder.
bool WriteMenuSources(const CPseudoResContainer& container, const std::filesystem::path& folder,
                      std::vector<std::string>& problems);

// qzbuild --write-menus: the bars of a structure file written into a folder; 0 when done.
int WriteMenuSourcesOfStructure(const std::string& structureFile, const std::string& folder);
