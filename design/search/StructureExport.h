#pragma once
// The structure definition written as XML: the engine's definition of the tables, fields,
// relations and indexes, each element's children in the fixed order of StructureElementOrder,
// with index references on the fields of the XML export ("index_ref", none in the folder export),
// framed by the UTF-8 declaration and the document type of the published structure DTD.
#include <filesystem>
#include <string>

#include "platform/storex/DBQzBag.h"

class VQzDatabase;
namespace nexa {
class CDBQzBase;
}

// The address the DOCTYPE line names by default.
extern const char* const kStructureDTDSystemId;
// The address the exports' DOCTYPE line names: the setting QZ_STRUCTURE_DTD when given, else the
// default.
std::string StructureDTDSystemId();

// Each element's children sorted by StructureElementOrder, from the element down; children the
// order does not name keep their order after the named ones.
void SortByStructureElementOrder(nexa::DBQzBag& element, const std::string& name);
// For every index that holds a field, an "index_ref" child (its UUID) on that field, in the
// engine's order of the indexes.
void AddIndexReferencesToFields(const nexa::CDBQzBase& base, nexa::DBQzBag& definition);
// The definition of the database's structure, sorted, with index references when asked; null
// without an engine base.
nexa::VRefPtr<nexa::DBQzBag> RetainStructureDefinition(VQzDatabase* database, bool indexReferences);
// The XML text of the definition.
std::string StructureDefinitionXML(const nexa::DBQzBag& definition);
// Written to a temporary file beside the destination, then renamed over it; false when it could
// not be written (the old file stays).
bool WriteStructureDefinitionFile(VQzDatabase* database, const std::string& path, bool indexReferences);
// The folder export: the structure's pseudo-resources and "StructureDefinition.xml" (no index
// references) in the folder, made when needed; false when the folder or a file cannot be written.
bool ExportStructureDefinitionToFolder(VQzDatabase* database, const std::string& folder);
// The design menus' exports: the XML into a file chosen in a save dialog (the database's name and
// ".xml" proposed), and the folder export into a folder chosen. Silent when cancelled.
void ExportStructureDefinitionAsXML(VQzDatabase* database);
void ExportStructureAndResources(VQzDatabase* database);

// The style sheet of the HTML export: "structure_to_html.xsl" in the data file's folder, else in
// the program's localized resources (the current language, then English); empty when none.
std::filesystem::path FindStructureStyleSheet(VQzDatabase* database);
// The HTML export into the folder: a new folder, the database's name and " Structure Export",
// holding the page (the definition with its index references through the style sheet) and
// "images" with the field pictures. The page's path; empty when the definition, the
// transformation or a file failed (nothing of a failed page is left), the path that failed and
// why in the problem given.
std::filesystem::path WriteStructureHTMLExport(VQzDatabase* database, const std::filesystem::path& folder,
                                               const std::filesystem::path& styleSheet,
                                               std::string* outProblem = nullptr);
// The design menus' HTML export: into a folder chosen; the page opened when the user wants it.
// Without a style sheet it is the XML export. A failed export is alerted with its path and
// reason and answers false; a cancelled one answers true.
bool ExportStructureDefinitionAsHTML(VQzDatabase* database);
