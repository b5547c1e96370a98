#pragma once
// The program's start and stop of the legacy toolbox that the legacy editors build on.
#include <string>
#include <vector>

// The integer of the root element's "ForceDialect" (name in any case) of the keyboard mapping
// file; -2 when the file, the element or the attribute is missing.
int ReadForcedKeyboardDialect(const std::string& mappingFile);

// A keyboard settings record of the toolbox's memory manager (VKeyboardSettingsRecord) from
// the keyboard mapping file: the texts of "Version", "Enable_Keyboard_Switching" and
// "KeyBoardSync" under the root, one entry per "Keyboard" element of "Mapping" (Keyboard[1],
// [2]... up to the first missing or empty one). A missing or unreadable file gives version -1,
// no entries and entry size 0; null when memory runs out.
// The keyboards of a display (its layouts in group order, "us", "fr") follow the file's entries,
// each whose language no entry maps: named after the layout, by name, its group as the id.
char** NewKeyboardMappingRecord(const std::string& mappingFile, const std::vector<std::string>& displayLayouts = {});
// The layouts of the X display the program draws on; none without one.
std::vector<std::string> GetDisplayKeyboardLayouts();

class VResourceChain;

// The case tables ('lwrn', 'lwra', 'uprn', 'upra' 0) and character sets ('uset' 0-3) that the
// table generator wrote into the folder (TYPE-ID.table), as one more file of the chain; nothing
// for the tables that are missing.
void AddIntlTableResources(VResourceChain& chain, const std::string& tableFolder);

// Installs the runtime's text formatters and starts the toolbox with the host's two service
// entries. False (with one line on standard error) when a step failed: the program runs on
// without the legacy editors.
// The international tables come from the folder "IntlTables" beside the program unless another
// is given.
bool StartProgramLegacyToolbox(const std::string& resourcesFolder, const std::string& tableFolder = "");
void StopProgramLegacyToolbox();
// The legacy set that the program's text (resources, legacy values, plug-ins) is read in: the
// Mac set of the script of the toolbox's language, the system's unless the keyboard mapping
// forces another, read through the toolbox's own tables of that script. Called by the start.
void InstallSystemMacCharSet();
