#pragma once
// A built application's folder named on the command line, in place of a structure file.
#include <filesystem>
#include <string>

struct QzCommandLine;

// When the structure argument is a built application's folder: its structure (and, for a client,
// its server, for a data file chosen last, that file) replace it, and the program takes the
// build's keys (a client tells them to its server, a server checks its clients against them). A
// data file named with the folder is remembered as the one it opens next time.
// False, said on standard error as program's, when the folder cannot be opened.
bool OpenBuiltFolderArgument(QzCommandLine& cl, const char* program);

// The built application's folder the program was started from (absolute), empty for a run of a
// bare structure file: the folder an automatic update replaces.
const std::filesystem::path& GetBuiltClientFolder();
