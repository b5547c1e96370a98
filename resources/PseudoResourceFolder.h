#pragma once
// The pseudo-resource export folder: "AllResources.xml", the index (a "database" element with one
// "ressource" element per resource), and one folder per type holding each resource's bytes in a
// file named by its id with the extension ".blob" (in sub-folders "Group<n>" when the type has
// 1001 or more resources).
#include <filesystem>
#include <string>

#include "resources/CPseudoResContainer.h"

// The folder name of a type: its four characters, "_" and "0x%08x" of the type with its bytes
// reversed when all four are letters, digits, '!' or '#'; only the hexadecimal part otherwise.
std::string GetResourceTypeFolderName(nexa::OsType type);
// The type of a folder name as the index writes it; false for anything else.
bool ParseResourceTypeFolderName(const std::string& name, nexa::OsType& out);

// Writes every resource of the container into the folder. An earlier export there (its index and
// type folders) goes first; nothing else in the folder is touched. False when the index could not
// be written.
bool ExportAllResources(const std::filesystem::path& folder, CPseudoResContainer& container);
// Reads the folder's index and stores each resource it names into the container. False when the
// index is missing or malformed; problems names what went wrong.
bool ImportAllResources(const std::filesystem::path& indexFile, CPseudoResContainer& container,
                        std::string* problems = nullptr);
