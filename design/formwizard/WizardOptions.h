#pragma once
// The options word of a sample as the wizard's option pages show it: each bit a check box or
// radio button of the kind's page, read back when the page is left.
#include <functional>

#include "platform/fundus/Kernel.h"

// A page's variables by name: the value shown (0 or 1) and whether the object may be used.
struct WizardOptionVariables {
  std::function<void(const char* name, nexa::sLONG value)> set;
  std::function<nexa::sLONG(const char* name)> get;
  std::function<void(const char* name, bool enabled)> enable;
};

// The variables of the kind (1-4) set from the options word: "dNoLabel" when neither labels
// above nor in front; for a list screen "bStrictWidth" usable only while the width is limited.
void ShowWizardOptions(nexa::sLONG kind, nexa::uWORD options, const WizardOptionVariables& page);
// The options word with the kind's bits read from the variables; the bits a kind does not show
// stay, except those it never has (a list screen's labels in front; a list printed has no picture,
// record number nor labels in front). A list screen's strict width needs its limited width.
nexa::uWORD ReadWizardOptions(nexa::sLONG kind, nexa::uWORD options, const WizardOptionVariables& page);
