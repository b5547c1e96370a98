#include "app/QzBuiltFolderRun.h"

#include <filesystem>
#include <iostream>

#include "app/QzCommandLine.h"
#include "design/deploy/BuiltApplicationFolder.h"

namespace {
std::filesystem::path gBuiltFolder;
}  // namespace

const std::filesystem::path& GetBuiltClientFolder() { return gBuiltFolder; }

bool OpenBuiltFolderArgument(QzCommandLine& cl, const char* program) {
  if (cl.structurePath.empty() || !IsBuiltApplicationFolder(cl.structurePath)) return true;
  BuiltApplicationFolder folder;
  std::string problem;
  if (!OpenBuiltApplicationFolder(cl.structurePath, folder, problem)) {
    std::cerr << program << ": " << problem << "\n";
    return false;
  }
  if (folder.info.built) {
    SetBuiltApplication(folder.info);
    gBuiltFolder = std::filesystem::path(folder.folder);
    if (gBuiltFolder.filename().empty()) gBuiltFolder = gBuiltFolder.parent_path();
  }
  // A client folder's data are its server's: a data file named for it would be left aside.
  if (!folder.serverPath.empty() && cl.connectAddress.empty() && !cl.dataPath.empty()) {
    std::cerr << program << ": --data names a data file to open here: a client works on the data of its server\n";
    return false;
  }
  cl.structurePath = folder.structureFile;
  std::error_code ec;
  if (cl.dataPath.empty()) {
    cl.dataPath = folder.startupDataFile;
  } else if (std::filesystem::is_regular_file(cl.dataPath, ec)) {
    // A data file the user named is the one the application opens from now on.
    WriteBuiltApplicationStartupLink(folder.info.name, folder.structureFile,
                                     std::filesystem::absolute(cl.dataPath, ec).string());
  }
  if (cl.connectAddress.empty()) cl.connectAddress = folder.serverPath;
  return true;
}
