#pragma once
// The open-data dialog: the user picks the data file of a structure or names a new one.
#include <functional>

#include "platform/fundus/VString.h"

// The chosen data file's path, and whether it is to be created; false when cancelled. The dialog
// proposes a new file beside the structure with the structure's name and the data extension,
// which is what headless runs without a responder take.
bool ChooseDataFileDialog(const nexa::VString& structureFile, nexa::VString& outPath, bool& outCreate);

// The dialog as a window of the program's dialogs, when someone is at the screen: given the
// structure, the file proposed and the question, it answers 1 with the file chosen (to be created
// or opened), 0 when cancelled, -1 when it could not show (the responder is asked as headless).
using DataFileWindowRunner = std::function<int(const nexa::VString& structureFile, const nexa::VString& proposed,
                                               const nexa::VString& message, nexa::VString& outPath, bool& outCreate)>;
void SetDataFileWindowRunner(DataFileWindowRunner runner);

// The structure's path with the data file extension.
nexa::VString GetDefaultDataFilePath(const nexa::VString& structureFile);

// What the opening of a database says of its data file.
struct DataFileOpenOptions {
  nexa::VString dataFile;    // empty: none named
  bool createDataFile = false;  // the named file is to be created
  bool forceCreation = false;   // whatever the candidate, it is created
  bool chooseWhenNone = true;   // no candidate: the user chooses (else none is answered)
};

// The data file of a structure. Without ask: the file the options name (an alias, a symbolic
// link, stands for the file it points to; a broken one for itself); else the file recorded with
// the structure: ":a:b" and "\a\b" relative to the structure's folder (a built application's
// "\Data\NAME.QZD") first, a full path when it is in the structure's folder; else the structure's
// path with the data extension; else a full recorded path elsewhere (said on standard output).
// A candidate is taken when it exists or is to be created. Otherwise, and with ask, the user
// chooses ("MissingDataFile"). Empty when none was chosen.
nexa::VString FindDataFileForStructure(const nexa::VString& structureFile, const DataFileOpenOptions* options,
                                       bool ask, const nexa::VString& recordedDataFile, bool& outCreate);

// The data file of a structure: the given data file (to be created when asked); else one beside
// the structure: the one last used when it is there, else the structure's path with the data
// extension; else the one last used elsewhere (said on standard output). With dialog, or when no
// such file exists nor is to be created, the user chooses. False when none was chosen.
bool LocateDataFile(const nexa::VString& structureFile, const nexa::VString& dataFile, bool createDataFile,
                    const nexa::VString& lastUsedDataFile, bool dialog, nexa::VString& outPath, bool& outCreate);

// The cache the engine is given when it adapts to the machine: the percentage of the physical
// memory left after the reserved part, between the minimum and the maximum (bytes).
nexa::sLONG8 ComputeAdaptiveCacheSize(nexa::sLONG8 maximum, nexa::sLONG8 minimum, nexa::sLONG8 reserved,
                                      nexa::sLONG percentage);
