#pragma once
// The pop-up choices of the tables a form's objects take, shared by the objects and the property
// list so that a text shown is a text chosen: the table of a field or of a list box, and the
// source of a subform.
#include <vector>

#include "platform/fundus/VString.h"

class VDBQzTableProxy;
class VLayoutDocument;

struct FormTableChoice {
  nexa::sLONG table;  // 0 the form's own table
  nexa::VString text;
};

// The form's own table first, as its reference ("[Customers]", for a subtable form
// "[Parent]subtable"), then every visible top-level table by number, by name.
std::vector<FormTableChoice> FormTableChoices(const VLayoutDocument& document);
// The table a chosen text stands for: 0 the form's own, the table's number, -1 for a text no
// entry has.
nexa::sLONG FormTableOfText(const VLayoutDocument& document, const nexa::VString& text);
// Whether the table has a field an object can show: one that is neither a subtable nor a BLOB.
bool HasShowableField(const VDBQzTableProxy* table);
// The first such field; 0 for none.
nexa::sLONG FirstShowableField(const VDBQzTableProxy* table);

// The untitled text, then the subtables of the form's table (a field number, shown as the field's
// reference) and every other visible top-level table (its number negated, shown by name), sorted
// by text; the untitled entry stands for 0.
std::vector<FormTableChoice> SubformSourceChoices(const VLayoutDocument& document);
// The program's untitled text, which stands for no choice in the pop-ups.
nexa::VString UntitledChoiceText();
