#pragma once
// qzbuild's --write-... commands: a structure file opened read-only, one kind of its sources
// written from its container, each problem printed.
#include <functional>
#include <string>
#include <vector>

class CPseudoResContainer;

using StructureSourceWriter = std::function<bool(const CPseudoResContainer&, std::vector<std::string>&)>;

// 0 when the structure was opened and the writer found no problem.
int WriteSourcesOfStructure(const std::string& structureFile, const StructureSourceWriter& write);
