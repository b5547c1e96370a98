#pragma once
// The JSON text of the language's objects, as serialised values carry them (UTF-8).
#include <string>

#include "platform/fundus/Kernel.h"

namespace nexa {
class VJSONObject;
}
class VDBLanguageContext;

// False when the object cannot be turned into JSON text.
bool ObjectToJSONText(const nexa::VJSONObject* object, const VDBLanguageContext* context, std::string& utf8);
// A new object (one reference) when the text is a JSON object; null otherwise.
nexa::VJSONObject* ObjectFromJSONText(const char* utf8, nexa::sLONG length);
