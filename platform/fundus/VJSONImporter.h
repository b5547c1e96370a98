#pragma once
#include "platform/fundus/VJSONValue.h"

namespace nexa {

// Options of VJSONImporter.
enum JSONImporterOptions : sLONG {
  kJSONImport_Strict = 0,
  kJSONImport_AllowComments = 1,     // /* */ and // comments count as blanks
  kJSONImport_EmptyIsUndefined = 2,  // a blank text gives undefined instead of an error
};

// Reads JSON text (RFC 8259: any value at the top level, nothing but blanks after it). Numbers
// become doubles; a name given twice keeps its first place and its last value. Errors answer
// VE_JSON_PARSE (VE_JSON_TOO_DEEP past kJSONMaxDepth), leave the value undefined and say where
// and why in GetErrorMessage: "line 2, column 7: ...".
class VJSONImporter : public VObject {
 public:
  explicit VJSONImporter(const VString& text, sLONG options = kJSONImport_Strict);
  ~VJSONImporter() override;

  VError Parse(VJSONValue& outValue);

  const VString& GetErrorMessage() const { return fErrorMessage; }
  sLONG GetErrorLine() const { return fErrorLine; }      // from 1; 0 without error
  sLONG GetErrorColumn() const { return fErrorColumn; }  // from 1, in characters

  static VError ParseString(const VString& text, VJSONValue& outValue, sLONG options = kJSONImport_Strict,
                            VString* outErrorMessage = nullptr);

 private:
  VString fText;
  sLONG fOptions;
  VString fErrorMessage;
  sLONG fErrorLine = 0;
  sLONG fErrorColumn = 0;
};

}  // namespace nexa
