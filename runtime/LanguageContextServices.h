#pragma once
// What the runtime and the language's values ask of the language contexts and of the database
// behind them: the current process's context, the database's list of named formats, the form
// runtime's adaptation of a format, the context's collator and its comparison of pointers.
// Those live in layers above (interpreter, database, forms), which install these services at
// start. Without them every answer is the one for "no context, no database".
#include "platform/fundus/VString.h"

class VDBLanguageContext;
namespace nexa {
class VCollator;
}

struct LanguageContextServices {
  VDBLanguageContext* (*currentContext)() = nullptr;
  // The format list of the context's database; a null context means the host database.
  nexa::sLONG (*countNamedFormats)(VDBLanguageContext* context) = nullptr;
  bool (*findNamedFormat)(VDBLanguageContext* context, const nexa::VString& name, nexa::VString& format) = nullptr;
  bool (*usesSystemSeparators)(VDBLanguageContext* context) = nullptr;
  // The form runtime's adaptation of a display format to a context.
  void (*adaptFormat)(VDBLanguageContext* context, nexa::VString& format) = nullptr;
  // Not retained.
  nexa::VCollator* (*languageCollator)(VDBLanguageContext* context) = nullptr;
  // Whether two 42-byte variable references designate the same thing for that context.
  bool (*equalReferences)(VDBLanguageContext* context, const void* reference1, const void* reference2) = nullptr;
};

// Replaces the services; a default-constructed set removes them.
void SetLanguageContextServices(const LanguageContextServices& services);
// The services in place, for a subsystem that installs some of them and keeps the others.
const LanguageContextServices& GetLanguageContextServices();

VDBLanguageContext* GetCurrentLanguageContext();
nexa::sLONG CountNamedFormats(VDBLanguageContext* context);
// False (format untouched) when the name is unknown or there is no format list.
bool FindNamedFormat(VDBLanguageContext* context, const nexa::VString& name, nexa::VString& format);
bool UsesSystemSeparatorsInFormats(VDBLanguageContext* context);
void AdaptFormatToContext(VDBLanguageContext* context, nexa::VString& format);
// The context's collator; the current international settings' collator without one.
nexa::VCollator* GetLanguageCollator(VDBLanguageContext* context);
// False without a context or without the service.
bool EqualVariableReferences(VDBLanguageContext* context, const void* reference1, const void* reference2);
