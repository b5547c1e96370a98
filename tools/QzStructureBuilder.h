#pragma once
// The structure builder: a structure file made from a source folder that holds
//   structure.xml          the structure definition (root "base")
//   settings.xml           optional: the structure settings (root "preferences")
//   methods/NAME.txt       the project methods, as UTF-8 source text, one file per method
//   database-methods/NAME.txt  the database methods ("onStartup", "onExit"...)
//   resources/             optional: a pseudo-resource export folder (AllResources.xml)
//   forms/NAME.json, tables/TABLE/forms/NAME.json  optional: the forms (see FormSources.h)
//   choicelists/NAME.txt   optional: the choice lists (see ChoiceListSources.h)
// The structure is built into a temporary file beside the destination and renamed over it only
// when everything was made, so a failed build leaves the destination as it was.
#include <string>
#include <vector>

namespace nexa {
class CDBQzBase;
}
class VInMemoryDatabase;

// False when the structure could not be built; problems holds one line per problem, naming the
// file (and the line, when it is known) as "file:line: message". The methods are read with the
// program's parser, whose language must be loaded (LoadProgramLanguage). The tables and fields keep
// the numbers of the structure built before: earlierStructure, else the structure file itself.
bool BuildStructure(const std::string& sourceFolder, const std::string& structureFile, std::vector<std::string>& problems,
                    const std::string& earlierStructure = std::string());

// The tables and fields of a structure as the parser sees them.
void DescribeTables(const nexa::CDBQzBase& base, VInMemoryDatabase& out);
