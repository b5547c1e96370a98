#pragma once
// The conversion of a structure of the previous format with its data, as the program runs it:
// the legacy data wizard asked first, then the structure converted and the data placed.
#include <string>

#include "platform/fundus/Kernel.h"

class VConversionUndo;
class VDatabaseStartupParameters;
class VImportLegacyDataParser;

// The data step of the wizard's choices: the data file to open, and the legacy files it imports
// (moved aside first when the new data file takes the old one's place; every move is undone when
// one fails). reuseFolder: the working folder may receive them. `undo` notes what stood.
bool PlaceConvertedData(VImportLegacyDataParser& wizard, VDatabaseStartupParameters& parameters, bool reuseFolder,
                        const std::string& workingFolder, VConversionUndo* undo = nullptr);

// The program's dialogs of the import (its log's details dialog), and the upgrade of structures
// of earlier releases when they open.
void InstallLegacyConversionDialogs();
// The resource copy of a conversion converts menus, entry filters and lists.
void InstallLegacyResourceConverters();

// The structure and its data: the structure converted, the legacy data file's segments moved
// into the working folder (every move undone when one fails), and the parameters set to open the
// new structure with a new data file that imports them. `undo` receives what the conversion
// changed: taken back when the converted database cannot be opened.
bool ConvertStructureWithData(const std::string& structurePath, VDatabaseStartupParameters& parameters,
                              VConversionUndo* undo = nullptr);
// The previous format's resource files beside the structure to open (its name with ".qzr", then
// ".rsr") are added to the files its backup includes, when its backup settings file exists; a
// missing or unreadable file changes nothing. False only when the settings could not be rewritten.
bool ConvertBackupSettings(const VDatabaseStartupParameters& parameters, VConversionUndo* undo = nullptr);

// The import command on the open database: with chooseDirectly the open dialog asks for a data
// file, imported without carrying its sequence numbers over; otherwise the legacy data wizard is
// shown for the database's structure and its data file is imported with them. The error of the
// import (0 when nothing was chosen).
nexa::VError ImportLegacyDataCommand(bool chooseDirectly);
