#pragma once
// Entry points of the import and export engine. Until the engine exists each answers false and
// gives the text "not available yet" in outMessage; the path text is emptied (no document used).
#include <string>

#include "platform/fundus/VString.h"
#include "platform/fundus/VValueBag.h"

class VDBLanguageContext;


// Table import and export formats.
enum ImportExportFormat : int { kFormatDelimitedText = 0, kFormatFixedText = 1, kFormatDIF = 2, kFormatSYLK = 3 };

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

