#pragma once
// Host services on the form of the calling process for plug-ins: 306 moves the focus to the
// object of a variable, 511 redraws the objects of the variables whose name is alike, 512 the
// objects of a field. The form runtime knows forms; it installs what these services do, which
// is nothing until then (and outside any form). The focus belongs to the entry controller, a
// layer above the form objects: the program installs it apart, and 306 is refused until then.
#include "platform/fundus/VString.h"
#include "plugins/sdk/QzPluginInterface.h"

class calcblock;
struct VariableReference;

// Each takes the form context of the call (never null).
struct PluginFormActions {
  void (*redrawVariables)(void* form, const nexa::VString& pattern) = nullptr;
  void (*redrawField)(void* form, int16_t table, int16_t field) = nullptr;
};
void SetPluginFormActions(const PluginFormActions& actions);
// The object of the variable takes the focus once the running event is over (the form context
// is never null).
using PluginFocusAction = void (*)(void* form, const VariableReference& variable);
void SetPluginFocusAction(PluginFocusAction action);

// True when the selector is one of these services. The name comes from the Unicode block when
// there is one.
bool DispatchCurrentFormSelector(int16_t selector, QzHostCallBlock* block, const QzHostCallBlockUni* unicode,
                                 calcblock* calc);
