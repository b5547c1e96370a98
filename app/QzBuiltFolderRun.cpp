#include "app/QzBuiltFolderRun.h"

#include <iostream>

#include "app/QzCommandLine.h"
#include "design/deploy/BuiltApplicationFolder.h"

bool OpenBuiltFolderArgument(QzCommandLine& cl, const char* program) {
  if (cl.structurePath.empty() || !IsBuiltApplicationFolder(cl.structurePath)) return true;
  BuiltApplicationFolder folder;
  std::string problem;
  if (!OpenBuiltApplicationFolder(cl.structurePath, folder, problem)) {
    std::cerr << program << ": " << problem << "\n";
    return false;
  }
  if (folder.info.built) SetBuiltApplication(folder.info);
  cl.structurePath = folder.structureFile;
  if (cl.dataPath.empty()) cl.dataPath = folder.startupDataFile;
  if (cl.connectAddress.empty()) cl.connectAddress = folder.serverPath;
  return true;
}
