#pragma once
// A database for the targets whose readers need one open: built from a structure's XML source
// and opened with a new data file, as the program opens it.
#include <string>

class VQzDatabase_application_impl;

// Opened under the process's scratch folder NAME and kept open, but not as the program's
// current database (the test build replays every target in one program); aborts when it cannot
// be built or opened (the target would test nothing).
VQzDatabase_application_impl* QzFuzzOpenDatabase(const std::string& name, const std::string& structureXML);
