#pragma once
// The program's start and stop of the legacy toolbox that the legacy editors build on.
#include <string>

// The integer of the root element's "ForceDialect" (name in any case) of the keyboard mapping
// file; -2 when the file, the element or the attribute is missing.
int ReadForcedKeyboardDialect(const std::string& mappingFile);

// Installs the runtime's text formatters and starts the toolbox with the host's two service
// entries. False (with one line on standard error) when a step failed: the program runs on
// without the legacy editors.
bool StartProgramLegacyToolbox(const std::string& resourcesFolder);
void StopProgramLegacyToolbox();
