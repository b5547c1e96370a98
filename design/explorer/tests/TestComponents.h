#pragma once
// Components for a test's host database: each NAME is built from a folder holding a table, a
// shared method NAME_shared and a method of its own NAME_own, and loaded in the order given.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/VQzDatabase.h"
#include "tools/QzStructureBuilder.h"

template <class HostDatabase>
void AddTestComponents(HostDatabase* host, const std::filesystem::path& folder, const std::vector<std::string>& names) {
  std::filesystem::remove_all(folder);
  for (const std::string& component : names) {
    const std::filesystem::path source = folder / component;
    std::filesystem::create_directories(source / "methods");
    std::ofstream(source / "structure.xml") << "<base><table name=\"Note\"><field name=\"text\" type=\"10\"/></table></base>";
    std::ofstream(source / "methods" / (component + "_shared.txt")) << "//%attributes = {\"shared\":true}\n$0:=1\n";
    std::ofstream(source / "methods" / (component + "_own.txt")) << "$0:=2\n";
    std::vector<std::string> problems;
    ASSERT_TRUE(BuildStructure(source.string(), (folder / (component + ".QZB")).string(), problems));
    ASSERT_TRUE(host->AddComponentFile(30, (folder / (component + ".QZB")).string()));
  }
}
