#include "runtime/LanguageContextServices.h"

#include "platform/fundus/VIntlMgr.h"

using nexa::sLONG;
using nexa::VString;

namespace {
// Installed at start-up before any process runs; read without a lock afterwards.
LanguageContextServices sServices;
}  // namespace

void SetLanguageContextServices(const LanguageContextServices& services) { sServices = services; }

const LanguageContextServices& GetLanguageContextServices() { return sServices; }

VDBLanguageContext* GetCurrentLanguageContext() {
  return sServices.currentContext ? sServices.currentContext() : nullptr;
}

sLONG CountNamedFormats(VDBLanguageContext* context) {
  return sServices.countNamedFormats ? sServices.countNamedFormats(context) : 0;
}

bool FindNamedFormat(VDBLanguageContext* context, const VString& name, VString& format) {
  if (!sServices.findNamedFormat) return false;
  VString found;
  if (!sServices.findNamedFormat(context, name, found)) return false;
  format = found;
  return true;
}

bool UsesSystemSeparatorsInFormats(VDBLanguageContext* context) {
  return sServices.usesSystemSeparators && sServices.usesSystemSeparators(context);
}

void AdaptFormatToContext(VDBLanguageContext* context, VString& format) {
  if (context && sServices.adaptFormat) sServices.adaptFormat(context, format);
}

nexa::VCollator* GetLanguageCollator(VDBLanguageContext* context) {
  if (sServices.languageCollator)
    if (nexa::VCollator* collator = sServices.languageCollator(context)) return collator;
  return nexa::VIntlMgr::GetCurrentMgr()->GetCollator();
}

bool EqualVariableReferences(VDBLanguageContext* context, const void* reference1, const void* reference2) {
  return context && sServices.equalReferences && sServices.equalReferences(context, reference1, reference2);
}
