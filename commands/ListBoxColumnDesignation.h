#pragma once
// The list box columns that a designation of form objects names, for the object commands that
// apply to columns as well as to objects.
#include <functional>

class FormObjectDesignation;
class VFormObject_ListBox;
class VGridColumn;

// The columns of the method's form that the designation names (by their name or by the variable
// they show), with their list box.
void ForEachDesignatedListBoxColumn(const FormObjectDesignation& objects,
                                    const std::function<void(VFormObject_ListBox&, VGridColumn&)>& apply);

// The headers and footers the designation names by their names, with their column.
enum class EListBoxPart { Header, Footer };
void ForEachDesignatedListBoxPart(const FormObjectDesignation& objects,
                                  const std::function<void(VFormObject_ListBox&, VGridColumn&, EListBoxPart)>& apply);
