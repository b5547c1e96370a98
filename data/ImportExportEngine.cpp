#include "data/ImportExportEngine.h"


namespace {
bool NotAvailable(nexa::VString& outMessage) {
  outMessage = nexa::VString("Import and export are not available yet.");
  return false;
}
}  // namespace

bool ExportTableDocument(VDBLanguageContext*, const std::string&, nexa::sLONG, int, nexa::VString& ioPath,
                         nexa::VString& outMessage) {
  ioPath.Clear();
  return NotAvailable(outMessage);
}

bool ImportTableDocument(VDBLanguageContext*, const std::string&, nexa::sLONG, int, nexa::VString& ioPath,
                         nexa::VString& outMessage) {
  ioPath.Clear();
  return NotAvailable(outMessage);
}

bool ImportDocumentWithSettings(VDBLanguageContext*, const std::string&, nexa::VValueBag*, bool, nexa::VString& ioPath,
                                nexa::VString& outMessage) {
  ioPath.Clear();
  return NotAvailable(outMessage);
}

bool ExportDocumentWithSettings(VDBLanguageContext*, const std::string&, nexa::VValueBag*, bool, nexa::VString& ioPath,
                                nexa::VString& outMessage) {
  ioPath.Clear();
  return NotAvailable(outMessage);
}

bool ImportODBCWithSettings(VDBLanguageContext*, const nexa::VString&, nexa::VValueBag*, bool,
                            nexa::VString& outMessage) {
  return NotAvailable(outMessage);
}

bool ExportODBCWithSettings(VDBLanguageContext*, const nexa::VString&, nexa::VValueBag*, bool,
                            nexa::VString& outMessage) {
  return NotAvailable(outMessage);
}

