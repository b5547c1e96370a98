#pragma once
// Records made through the process's table contexts, for tests of the commands that read them.
#include <initializer_list>
#include <string>
#include <utility>

#include "commands/tests/DatabaseCommandRunner.h"

// Saves a new record of the table whose fields take the numbers (field, value), and adds it to
// the selection. False when it could not be made.
bool AddNumericRecord(DatabaseCommandRunner& db, nexa::sLONG table,
                      std::initializer_list<std::pair<nexa::sLONG, double>> values);
// Sets a field of the table's current record to a number, without saving.
bool SetNumericField(DatabaseCommandRunner& db, nexa::sLONG table, nexa::sLONG field, double value);

// The method text that saves a [Person] record of each name and age, in that order.
inline std::string SavePeopleMethod(std::initializer_list<std::pair<const char*, int>> people) {
  std::string text;
  for (const auto& [name, age] : people)
    text += std::string(text.empty() ? "" : "\r") + "CREATE RECORD([Person])\r[Person]name:=\"" + name +
            "\"\r[Person]age:=" + std::to_string(age) + "\rSAVE RECORD([Person])";
  return text;
}
