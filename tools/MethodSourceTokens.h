#pragma once
// Method source text made into the tokens that a structure stores, by the program's parser.
#include <string>
#include <vector>

#include "language/interpreter/VQzTokens.h"
#include "platform/fundus/VString.h"

class IQzDatabase;
class VQzLocalizationManager;
namespace nexa {
class VLocalizationManager;
}

struct MethodSourceError {
  nexa::sLONG line = 0;  // from 1; 0 for the whole text
  std::string message;
};

// Loads what the parser reads from the resources folder: the language catalog, the keyword
// texts and the constants. False when the folder lacks them.
bool LoadProgramLanguage(const std::string& resourcesFolder);
// The English texts the catalog and the constants are made from: of the folder's files only those
// that hold them when `texts` was read from all of them as they are now, else every file. Null
// when a file cannot be read.
nexa::VRefPtr<nexa::VLocalizationManager> LoadLanguageLocalizer(const std::string& resourcesFolder,
                                                                const VQzLocalizationManager* texts);
// The structure builder reads names and numbers the same on every machine.
void UseFixedInternationalSettings();

// The tokens of a method's source text (lines separated by LF, CR LF or CR), its tables, fields
// and methods named as the database names them. False, with the errors, when a line cannot be
// read as code or the text does not fit a method.
// With `formula` the text is an expression, whose lines need not be statements.
bool TokeniseMethodSource(const nexa::VString& source, IQzDatabase* database, nexa::VRefPtr<VQzTokens>& out,
                          std::vector<MethodSourceError>& errors, bool formula = false);
