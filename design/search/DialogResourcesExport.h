#pragma once
// The forms and project methods of a database written as legacy resource files, the form the
// program's own dialogs were once kept in: "project_forms.rsrc", one file per table named after
// it, then "project_methods.rsrc", in the folder "DialQz Resources" beside the data file (beside
// the program for a client of a server). Their resource ids form one sequence from block × 3000.
#include <filesystem>

#include "platform/fundus/VString.h"

class VQzDatabase;

// The folder the files go to; empty without a data file.
std::filesystem::path DialogResourcesFolder(VQzDatabase* database);
// The folder emptied (or made), then every file written; false, with the files written so far,
// when one could not be. A layout, a method or an id past 32767 that cannot be written stops it.
bool ExportDialogDatabaseResources(VQzDatabase* database, nexa::sLONG block);
