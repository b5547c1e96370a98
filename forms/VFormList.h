#pragma once
// The form lists (kept with the form records, which the form layout model fills).
#include "forms/records/VFormList.h"

// The database's use of form lists and filters (see VDatabaseServices).
void InstallFormListServices();
