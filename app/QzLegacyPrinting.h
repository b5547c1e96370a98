#pragma once
// What the legacy toolbox's printing asks of the program (its own toolbox's and the plug-ins'):
// its print job is the program's one print session, its printer's documents go where the
// program's documents go, and its print dialogs are the program's forms.

void InstallLegacyPrinting();
