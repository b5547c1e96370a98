// qzbuild SOURCE_FOLDER STRUCTURE_FILE: builds a structure file from a source folder.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "design/deploy/BuildApplication.h"
#include "design/deploy/InfoBuild.h"
#include "design/deploy/LogBuild.h"

#include "plugins/ole/OleToolsDescription.h"
#include "runtime/StandardFolder.h"
#include "tools/ChoiceListSources.h"
#include "tools/FormSources.h"
#include "tools/HelpAndVersion.h"
#include "tools/MenuSources.h"
#include "tools/MethodSourceTokens.h"
#include "tools/QzStructureBuilder.h"

namespace {

// qzbuild --build-application SOURCE OUT: the structure of SOURCE built, then the folders of its
// buildApp.xml written under OUT with OUT/BuildApplicationLog.xml.
int BuildApplicationFolders(const std::string& source, const std::string& out, const std::string& resources) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(out, ec);
  const std::string logPath = (fs::path(out) / "BuildApplicationLog.xml").string();
  LogBuild log(nexa::VString(logPath.c_str()));
  auto finish = [&](int status) {
    log.Save();
    for (nexa::sLONG i = 1; i <= log.GetCount(); ++i)
      (log.GetMessageType(i).ToUTF8() == "Error" ? std::cerr : std::cout)
          << "qzbuild: " << log.GetMessageType(i).ToUTF8() << ": " << log.GetMessage(i).ToUTF8() << "\n";
    return status;
  };
  BuildApplicationSources sources;
  sources.sourceFolder = source;
  sources.settingsFile = (fs::path(source) / "buildApp.xml").string();
  // The settings are checked before anything is built.
  InfoBuild settings;
  nexa::VString problem;
  if (nexa::sLONG code = ReadAndCheckBuildSettings(sources.settingsFile, settings, problem); code != kBuild_NoError) {
    log.AddMessage(code, kBuildMessage_Error, kBuildTarget_Common, problem, true);
    return finish(1);
  }
  const fs::path work = fs::path(out) / ".structure";
  fs::remove_all(work, ec);
  fs::create_directories(work, ec);
  sources.structureFile = (work / (settings.fApplicationName.ToUTF8() + ".QZB")).string();
  // The tables and fields keep the numbers of the application built there before, whose data
  // files hold their values by those numbers.
  std::string earlier;
  const std::string name = settings.fApplicationName.ToUTF8();
  for (const char* folder : {"", " Server"}) {
    const fs::path built = fs::path(out) / (name + folder) / "Database" / (name + ".QZB");
    if (earlier.empty() && fs::is_regular_file(built, ec)) earlier = built.string();
  }
  std::vector<std::string> problems;
  if (!BuildStructure(source, sources.structureFile, problems, earlier)) {
    for (const std::string& p : problems)
      log.AddMessage(kBuild_ApplicationTargetFailed, kBuildMessage_Error, kBuildTarget_Compilation, nexa::VString(p.c_str()), false);
    if (problems.empty())
      log.AddMessage(kBuild_ApplicationTargetFailed, kBuildMessage_Error, kBuildTarget_Compilation,
                     nexa::VString("the structure could not be built"), false);
    fs::remove_all(work, ec);
    return finish(1);
  }
  sources.defaultIcon = (fs::path(resources) / "Images" / "BuiltApplication.png").string();
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    const fs::path bin = fs::path(std::string(self, size_t(length))).parent_path();
    sources.deskrunProgram = (bin / "qzdeskrun").string();
    sources.serverProgram = (bin / "qzserver").string();
  }
  const nexa::sLONG result = BuildApplication(sources, out, log);
  fs::remove_all(work, ec);
  return finish(result == kBuild_NoError ? 0 : 1);
}

}  // namespace

constexpr const char* kUsage =
    "Usage: qzbuild SOURCE_FOLDER STRUCTURE_FILE\n"
    "Builds a structure file from structure.xml, methods/, database-methods/, forms/, menus/,\n"
    "choicelists/ and resources/.\n"
    "       qzbuild --write-forms STRUCTURE_FILE FOLDER\n"
    "Writes the forms of a structure file into FOLDER as forms/ and tables/TABLE/forms/ sources.\n"
    "       qzbuild --write-menus STRUCTURE_FILE FOLDER\n"
    "Writes the menu bars of a structure file into FOLDER as menus/ sources.\n"
    "       qzbuild --write-choicelists STRUCTURE_FILE FOLDER\n"
    "Writes the choice lists of a structure file into FOLDER as choicelists/ sources.\n"
    "       qzbuild --form-pictures STRUCTURE_FILE FOLDER\n"
    "Draws page 1 of every form of a structure file into FOLDER as TABLE.FORM.png (FORM.png for\n"
    "project forms), as the form editor shows it.\n"
    "       qzbuild --build-application SOURCE_FOLDER OUT_FOLDER\n"
    "Builds the application of SOURCE_FOLDER into the folders its buildApp.xml names (NAME,\n"
    "NAME Client, NAME Server) under OUT_FOLDER, logged in OUT_FOLDER/BuildApplicationLog.xml.\n"
    "       qzbuild --help | --version\n"
    "Prints this help, or the version, and exits.\n";

int main(int argc, char** argv) {
  if (AnswerHelpOrVersion(argc, argv, kUsage, "qzbuild " QZ_VERSION_TEXT)) return 0;
  InstallOleToolsPlugin();  // the program's own plug-in: its commands compile everywhere
  bool writeForms = argc == 4 && std::string(argv[1]) == "--write-forms";
  bool writeMenus = argc == 4 && std::string(argv[1]) == "--write-menus";
  bool writeChoiceLists = argc == 4 && std::string(argv[1]) == "--write-choicelists";
  bool formPictures = argc == 4 && std::string(argv[1]) == "--form-pictures";
  bool buildApplication = argc == 4 && std::string(argv[1]) == "--build-application";
  if (argc != 3 && !writeForms && !writeMenus && !writeChoiceLists && !formPictures && !buildApplication) {
    std::cerr << kUsage;
    return 2;
  }
  // The parser reads the language from the program's resources, beside it.
  const std::string resources = GetProcessFolder(nexa::MakeOsType('R', 'S', 'R', 'C')).string();
  UseFixedInternationalSettings();
  if (!LoadProgramLanguage(resources)) {
    std::cerr << "qzbuild: the language files cannot be read from " << resources << "\n";
    return 1;
  }
  if (writeForms) return WriteFormSourcesOfStructure(argv[2], argv[3]);
  if (writeMenus) return WriteMenuSourcesOfStructure(argv[2], argv[3]);
  if (writeChoiceLists) return WriteChoiceListSourcesOfStructure(argv[2], argv[3]);
  if (formPictures) return WriteFormPicturesOfStructure(argv[2], argv[3]);
  if (buildApplication) return BuildApplicationFolders(argv[2], argv[3], resources);
  std::vector<std::string> problems;
  if (!BuildStructure(argv[1], argv[2], problems)) {
    for (const std::string& p : problems) std::cerr << "qzbuild: " << p << "\n";
    if (problems.empty()) std::cerr << "qzbuild: the structure could not be built\n";
    return 1;
  }
  return 0;
}
