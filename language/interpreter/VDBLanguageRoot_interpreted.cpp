#include "language/interpreter/VDBLanguageRoot_interpreted.h"

#include "language/interpreter/IQzLanguageDatabase.h"
#include "design/debugger/VDebugger.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/values/VQzVariables.h"

VDBLanguageRoot_interpreted::VDBLanguageRoot_interpreted(IQzLanguageDatabase* database, VDBLanguageRoot* parentRoot,
                                                         bool unicodeMode)
    : VDBLanguageRoot(database, parentRoot, unicodeMode) {
  fInterprocessVariables = nexa::VRefPtr<VQzVariables>::Adopt(new VQzVariables(unicodeMode));
  VDebugger* inherited = parentRoot ? parentRoot->GetDebugger() : nullptr;
  if (inherited) {
    fDebugger.Set(inherited);
  } else {
    fDebugger = nexa::VRefPtr<VDebugger>::Adopt(NewDebuggerFor(database));
  }
}

VDBLanguageRoot_interpreted::~VDBLanguageRoot_interpreted() { ReleaseKeptContexts(); }

VDebugger* VDBLanguageRoot_interpreted::GetDebugger() const { return fDebugger.Get(); }

VDBLanguageRoot* VDBLanguageRoot_interpreted::GetInterpretedRoot() { return this; }

void VDBLanguageRoot_interpreted::SetRealComparisonLevel(double level) { fRealComparisonLevel = level; }

double VDBLanguageRoot_interpreted::GetRealComparisonLevel() const { return fRealComparisonLevel; }

VDBLanguageContext* VDBLanguageRoot_interpreted::NewContext(VDBBaseContext* baseContext,
                                                            VDBLanguageContext* parentContext) {
  return new VDBLanguageContext_interpreted(this, baseContext, parentContext);
}

VDBLanguageRoot_interpreted* NewInterpretedRoot(IQzLanguageDatabase* database, VDBLanguageRoot* parentRoot) {
  bool unicodeMode = database ? database->IsUnicodeMode() : true;
  return new VDBLanguageRoot_interpreted(database, parentRoot, unicodeMode);
}
