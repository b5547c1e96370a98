#pragma once
// structure.xml read as its author wrote it, before the engine makes anything of it: every element
// and attribute is one the builder knows, values have their kinds, names are not given twice, and
// what relations and indexes name exists. Each problem names the thing, with the file and the
// line, and the nearest known name where one is near.
#include <string>
#include <vector>

// False when the text has problems, each one "file:line: message".
bool CheckStructureSource(const std::string& xml, const std::string& file, std::vector<std::string>& problems);

// The line of the first element of that name ("table", "field", "relation", "index") whose
// "name" attribute is `name` (name_Nto1 for a relation); 0 when none is.
int FindStructureElementLine(const std::string& xml, const std::string& element, const std::string& name);
// The line of the field of that name in the table of that name; 0 when none is.
int FindStructureFieldLine(const std::string& xml, const std::string& table, const std::string& field);
