#pragma once
// Forms in the source folder of an application: forms/NAME.json (project forms) and
// tables/TABLE/forms/NAME.json (the forms of a table). Each is a JSON description of the form
// (its properties, pages and objects); an object method is the file NAME.OBJECT.txt beside it or
// the object's "method" text, the form method the file NAME.txt or the form's "method" text.
// qzbuild turns each into a layout document and stores it through the layout model's own writer
// as a resource 'FOQZ', its methods as code resources, and registers it in the form lists of the
// structure. A structure's forms are written back to the same files. The format is told in
// docs/source-folder.md.
#include <filesystem>
#include <string>
#include <vector>

class CPseudoResContainer;
class IQzDatabase;

// Reads, checks and stores every form of the source folder into the structure's container, with
// its form lists and their ids in the parameter resource. False when a form is bad: problems
// then name the file and the object.
bool StoreFormSources(const std::filesystem::path& sourceFolder, CPseudoResContainer& container, IQzDatabase& structure,
                      std::vector<std::string>& problems);

// Writes the forms of the structure's container into the folder, as the source files above.
bool WriteFormSources(CPseudoResContainer& container, IQzDatabase& structure, const std::filesystem::path& folder,
                      std::vector<std::string>& problems);

// qzbuild --write-forms: the forms of a structure file written into a folder; 0 when done.
int WriteFormSourcesOfStructure(const std::string& structureFile, const std::string& folder);

// Draws page 1 (with page 0) of every form of the structure's container as the form editor
// shows it into the folder: TABLE.FORM.png, FORM.png for the project forms. A form whose layout
// cannot be read is a problem; the others are still written.
bool WriteFormPictures(CPseudoResContainer& container, IQzDatabase& structure, const std::filesystem::path& folder,
                       std::vector<std::string>& problems);

// qzbuild --form-pictures: the pictures of the forms of a structure file; 0 when all were drawn.
int WriteFormPicturesOfStructure(const std::string& structureFile, const std::string& folder);
