// qzbuild SOURCE_FOLDER STRUCTURE_FILE: builds a structure file from a source folder.
#include <iostream>
#include <string>
#include <vector>

#include "plugins/ole/OleToolsDescription.h"
#include "runtime/StandardFolder.h"
#include "tools/FormSources.h"
#include "tools/MenuSources.h"
#include "tools/MethodSourceTokens.h"
#include "tools/QzStructureBuilder.h"

int main(int argc, char** argv) {
  InstallOleToolsPlugin();  // the program's own plug-in: its commands compile everywhere
  bool writeForms = argc == 4 && std::string(argv[1]) == "--write-forms";
  bool writeMenus = argc == 4 && std::string(argv[1]) == "--write-menus";
  bool formPictures = argc == 4 && std::string(argv[1]) == "--form-pictures";
  if (argc != 3 && !writeForms && !writeMenus && !formPictures) {
    std::cerr << "Usage: qzbuild SOURCE_FOLDER STRUCTURE_FILE\n"
                 "Builds a structure file from structure.xml, methods/, database-methods/ and resources/.\n"
                 "       qzbuild --write-forms STRUCTURE_FILE FOLDER\n"
                 "Writes the forms of a structure file into FOLDER as forms/ and tables/TABLE/forms/ sources.\n"
                 "       qzbuild --write-menus STRUCTURE_FILE FOLDER\n"
                 "Writes the menu bars of a structure file into FOLDER as menus/ sources.\n"
                 "       qzbuild --form-pictures STRUCTURE_FILE FOLDER\n"
                 "Draws page 1 of every form of a structure file into FOLDER as TABLE.FORM.png (FORM.png for\n"
                 "project forms), as the form editor shows it.\n";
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
  if (formPictures) return WriteFormPicturesOfStructure(argv[2], argv[3]);
  std::vector<std::string> problems;
  if (!BuildStructure(argv[1], argv[2], problems)) {
    for (const std::string& p : problems) std::cerr << "qzbuild: " << p << "\n";
    if (problems.empty()) std::cerr << "qzbuild: the structure could not be built\n";
    return 1;
  }
  return 0;
}
