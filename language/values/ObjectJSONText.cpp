#include "language/values/ObjectJSONText.h"

#include <nlohmann/json.hpp>

#include "platform/fundus/VJSONValue.h"

// The toolbox object does not hold members yet: its text is the empty object, and parsed text
// gives an object only when it is a JSON object.
bool ObjectToJSONText(const nexa::VJSONObject* object, const VDBLanguageContext*, std::string& utf8) {
  if (!object) return false;
  utf8 = "{}";
  return true;
}

nexa::VJSONObject* ObjectFromJSONText(const char* utf8, nexa::sLONG length) {
  if (!utf8 || length <= 0) return nullptr;
  nlohmann::json parsed = nlohmann::json::parse(utf8, utf8 + length, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return nullptr;
  return new nexa::VJSONObject;
}
