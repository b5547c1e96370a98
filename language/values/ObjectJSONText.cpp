#include "language/values/ObjectJSONText.h"

#include "platform/fundus/VJSONImporter.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VJSONWriter.h"

// The toolbox writer stands for the language's JSON writer until that one exists; the context
// will then decide how the language's own values inside objects are written.
bool ObjectToJSONText(const nexa::VJSONObject* object, const VDBLanguageContext*, std::string& utf8) {
  if (!object) return false;
  nexa::VJSONWriter writer(nexa::kJSONWrite_QuoteStrings);
  nexa::VString text;
  if (writer.StringifyObject(object, text) != nexa::VE_OK) return false;
  utf8 = text.ToUTF8();
  return true;
}

nexa::VJSONObject* ObjectFromJSONText(const char* utf8, nexa::sLONG length) {
  if (!utf8 || length <= 0) return nullptr;
  nexa::VString text;
  text.FromUTF8(std::string_view(utf8, size_t(length)));
  nexa::VJSONValue value;
  if (nexa::VJSONImporter::ParseString(text, value, nexa::kJSONImport_AllowComments | nexa::kJSONImport_EmptyIsUndefined) !=
          nexa::VE_OK ||
      !value.IsObject()) {
    return nullptr;
  }
  nexa::VJSONObject* object = value.GetObject();
  object->Retain();
  return object;
}
