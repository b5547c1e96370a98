// The monitor's figures alone, as the fuzz build compiles them, name the few texts they show by
// their keys: the program's localized texts come with the window, which these targets leave out.
#include "app/base/VQzLocalizationManager.h"

void GetLocalizedStringByKeyString(const nexa::VString& key, nexa::VString& out) { out = key; }
