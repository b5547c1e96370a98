#pragma once
// Entry points of the import and export engine, for the language's commands: each runs one import
// or export and answers whether it succeeded, the path of the document used in ioPath (emptied on
// failure). The dialogs belong to the layer above, which runs them and then calls these without
// one: asked for a dialog here, they answer false with the reason in outMessage.
#include <string>

#include "platform/fundus/VString.h"
#include "platform/fundus/VValueBag.h"

class VDBLanguageContext;


// Table import and export formats.
enum ImportExportFormat : int { kFormatDelimitedText = 0, kFormatFixedText = 1, kFormatDIF = 2, kFormatSYLK = 3 };

// The document the user picks for an import or an export of the format; empty when cancelled.
std::string ChooseImportExportDocument(bool save, int format);

// file: the resolved document, empty when the engine must ask the user.
bool ExportTableDocument(VDBLanguageContext* context, const std::string& file, nexa::sLONG table, int format,
                         nexa::VString& ioPath, nexa::VString& outMessage);
bool ImportTableDocument(VDBLanguageContext* context, const std::string& file, nexa::sLONG table, int format,
                         nexa::VString& ioPath, nexa::VString& outMessage);
// settings may be null (none); the engine may change them to the ones actually used.
bool ImportDocumentWithSettings(VDBLanguageContext* context, const std::string& file, nexa::VValueBag* settings,
                                bool show, nexa::VString& ioPath, nexa::VString& outMessage);
bool ExportDocumentWithSettings(VDBLanguageContext* context, const std::string& file, nexa::VValueBag* settings,
                                bool show, nexa::VString& ioPath, nexa::VString& outMessage);
bool ImportODBCWithSettings(VDBLanguageContext* context, const nexa::VString& source, nexa::VValueBag* settings,
                            bool show, nexa::VString& outMessage);
bool ExportODBCWithSettings(VDBLanguageContext* context, const nexa::VString& source, nexa::VValueBag* settings,
                            bool show, nexa::VString& outMessage);

