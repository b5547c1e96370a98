#pragma once
// Documents that go with a database: the maintenance logs and the structure definitions, kept as
// value bags in XML whose root element is "base".
#include "platform/fundus/Kernel.h"

namespace nexa {
class VFile;
class VFolder;
class VString;
class VValueBag;
}  // namespace nexa

// Kinds of maintenance logs.
enum : nexa::sLONG {
  kVerifyLog = 1,
  kCompactLog = 2,
  kRepairLog = 3,
  kDataConversionLog = 4,
};

// The log file of that kind in the folder (retained): base + "_Verify_Log.xml",
// "_Compact_Log.xml" or "_Repair_Log.xml"; "DataConversion_Log.log" whatever the base. Null without a folder and for any other kind.
nexa::VFile* GetMaintenanceLogFile(const nexa::VString& baseName, const nexa::VFolder* folder, nexa::sLONG kind);

// The XML declaration, the document type line when a document-type name is given, then the bag
// under the root element name, indented, in UTF-8. The file is replaced as a whole; false when it
// cannot be written.
bool WriteStructureDefinition(const nexa::VValueBag& bag, const nexa::VString& rootName,
                              const nexa::VString& documentTypeName, const nexa::VFile& destination);

// The definition a file holds (retained); null for a missing file or a document that is not a
// well-formed "base" definition. Parse errors stay off the error stack.
nexa::VValueBag* ReadStructureDefinition(const nexa::VFile& file);
