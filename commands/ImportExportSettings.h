#pragma once
// The arguments of the settings-driven import and export commands, and the write-back of the
// settings a run actually used into the method's variable.
#include <string>

#include "language/interpreter/CommandCall.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VValueBag.h"

class VQzDatabase;

struct ImportExportArguments {
  nexa::VString target;                      // document path or ODBC source
  nexa::VRefPtr<nexa::VValueBag> settings;   // null: none
  bool show = false;                         // the engine's dialog is shown
  bool writeBack = false;                    // the settings used go back into parameter 2
  bool refused = false;                      // the settings could not be read: the error is raised
};

// The root element of the settings in their XML form.
extern const char kImportExportSettingsRoot[];

// The settings of an XML document (text, or encoded bytes); null for a parse error (shown) or
// another root element.
nexa::VRefPtr<nexa::VValueBag> ImportExportSettingsFromXML(const nexa::VString* text, const std::string* bytes);
// The settings in a BLOB: an XML document (UTF-8, with or without its mark, UTF-16 after its
// mark, or a text the BLOB-text commands wrote, with its length or its terminating zero), else
// the older binary form. Null, after its error, for a document of a version not read.
nexa::VRefPtr<nexa::VValueBag> ImportExportSettingsFromBytes(const std::string& bytes, VQzDatabase* database);
// The written-back form: the XML declaration line, then the bag under the settings root.
bool ImportExportSettingsToXML(const nexa::VValueBag& settings, nexa::VString& outXML);

// Parameter 1 the target; parameter 2 settings (an XML text, a DOM element reference, or a BLOB
// holding the XML) or "*";
// parameter 3 "*". Settings that cannot be read give none, or an empty bag with write-back.
ImportExportArguments ReadImportExportArguments(const CommandCall& call);
// Only after a successful run with write-back and settings: parameter 2 receives them in its
// own form (UTF-8 bytes for a BLOB, the element a DOM reference names, the text otherwise).
void WriteImportExportSettings(const CommandCall& call, bool ok, bool writeBack, const nexa::VValueBag* settings);
