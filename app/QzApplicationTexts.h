#pragma once
// The program's texts: the XLIFF files of its resources folder's localization folder become the
// application's numbered string lists and keyed texts.
#include <string>

// False when the folder has no localization folder for the language.
bool LoadApplicationTexts(const std::string& resourcesFolder);
