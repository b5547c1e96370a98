#pragma once
// Records made through the process's table contexts, for tests of the commands that read them.
#include <initializer_list>
#include <utility>

#include "commands/tests/DatabaseCommandRunner.h"

// Saves a new record of the table whose fields take the numbers (field, value), and adds it to
// the selection. False when it could not be made.
bool AddNumericRecord(DatabaseCommandRunner& db, nexa::sLONG table,
                      std::initializer_list<std::pair<nexa::sLONG, double>> values);
// Sets a field of the table's current record to a number, without saving.
bool SetNumericField(DatabaseCommandRunner& db, nexa::sLONG table, nexa::sLONG field, double value);
