#pragma once
// The list panes of the debugger's windows: a list view object of the window's form handed its
// owner, the options of the debugger's tree and its column titles, and handed back before the
// form goes (so that rows holding watch nodes give them back while their owner is there).
#include <cstdint>
#include <initializer_list>

#include "platform/fundus/VString.h"

class IListViewDelegate;
class VFormObject_listView;
class VQzDialog;

// The list view of that name (null: the form has none, or it is no list view).
VFormObject_listView* FindListPane(VQzDialog* dialog, const char* name);
void AttachListPane(VQzDialog* dialog, const char* name, IListViewDelegate* owner, uint8_t options,
                    const nexa::VString& firstTitle, const nexa::VString& secondTitle);
void DetachListPanes(VQzDialog* dialog, std::initializer_list<const char*> names);
