#pragma once
// Running methods of the database command tests and reading what they answered.
#include <initializer_list>
#include <string>

class DatabaseCommandRunner;

// The language error the text raised (0 for none); a text that does not read as code fails the
// test.
double RunMethod(DatabaseCommandRunner& db, const std::string& text);
// Runs the text (which must raise nothing) and answers the process variables as whole numbers
// separated by spaces.
std::string NumbersAfter(DatabaseCommandRunner& db, const std::string& text, std::initializer_list<const char*> names);
