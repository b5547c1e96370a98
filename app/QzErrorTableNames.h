#pragma once
// Error texts that name a table (its "^") take the name from the current database.
void InstallErrorTableNames();
