#include "language/interpreter/LocalizedReferences.h"

#include "app/base/VQzLocalizationManager.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDataSource_variable.h"

namespace {

constexpr nexa::sLONG kBindingOptions = 4;

bool ReadInterprocessLong(const nexa::VString& name, void* context, nexa::sLONG& out) {
  auto* language = static_cast<VDBLanguageContext*>(context);
  if (!language || name.IsEmpty()) return false;
  auto* source = new VDataSource_variable(language, kScopeInterprocess, name, kBindingOptions);
  const bool ok = source->GetLong(&out) == 0;
  source->Release();
  return ok;
}

}  // namespace

void InstallLocalizedReferenceReader() { SetLocalizedReferenceVariableReader(&ReadInterprocessLong); }
