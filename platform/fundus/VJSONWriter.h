#pragma once
#include <string>
#include <vector>

#include "platform/fundus/VJSONValue.h"

namespace nexa {

// Options of VJSONWriter.
enum JSONWriterOptions : sLONG {
  kJSONWrite_Plain = 0,         // a string at the top level is written as it stands (for display)
  kJSONWrite_QuoteStrings = 1,  // JSON text throughout: the usual choice
  kJSONWrite_Indent = 8,        // one property or element a line, tab indentation
};

// Writes JSON text. Properties holding undefined are left out and undefined elements are
// written null, as are numbers JSON cannot hold (NaN, infinities); an undefined value alone
// writes nothing. An object or array that holds itself, or nesting deeper than kJSONMaxDepth,
// stops the writing with VE_JSON_CYCLE or VE_JSON_TOO_DEEP.
class VJSONWriter : public VObject {
 public:
  static constexpr const char* sTrueString = "true";
  static constexpr const char* sFalseString = "false";
  static constexpr const char* sNullString = "null";
  static constexpr const char* sUndefinedString = "undefined";

  explicit VJSONWriter(sLONG options = kJSONWrite_QuoteStrings);
  ~VJSONWriter() override;

  sLONG GetOptions() const { return fOptions; }

  // Each sets `out` to the text; on an error `out` is emptied.
  VError StringifyValue(const VJSONValue& value, VString& out);
  VError StringifyObject(const VJSONObject* object, VString& out);  // null writes null
  VError StringifyArray(const VJSONArray* array, VString& out);     // null writes null
  // A JSON string literal: quotes, escapes, lone surrogates as \u escapes.
  static void StringifyString(const VString& text, VString& out);
  // Numbers in their shortest exact form.
  static void StringifyNumber(Real number, VString& out);

  // Nesting level for writers of their own brackets (subclasses, language arrays): the indent
  // string is what goes before each member and before the closing bracket at this level.
  void IncrementLevel();
  void DecrementLevel();
  sLONG GetLevel() const { return fLevel; }
  const VString& GetIndentString() const { return fIndent; }

 private:
  VError Write(const VJSONValue& value, std::u16string& out, bool topLevel);
  VError WriteObject(const VJSONObject* object, std::u16string& out);
  VError WriteArray(const VJSONArray* array, std::u16string& out);
  VError Enter(const void* container);
  void Leave();
  void AppendIndent(std::u16string& out) const;

  sLONG fOptions;
  sLONG fLevel = 0;
  VString fIndent;
  std::vector<const void*> fOpen;  // objects and arrays being written, outermost first
};

}  // namespace nexa
