#pragma once
// What the explorer's preview pane shows for the selected object: a few lines of text with a
// bold leading part (fields, constants, commands, a group's summary), drawn off screen into a
// picture of the pane's size. Unknown objects give an empty text, never an error.
#include "platform/fundus/VString.h"
#include "platform/pictor/VRect.h"

class ObjectQzGroup;
class VDBQzTableProxy;
class VQzDatabase;
namespace nexa {
class VPicture;
class VValueSingle;
}  // namespace nexa

struct ExplorerPreviewText {
  nexa::VString text;
  nexa::sLONG boldEnd = 0;  // the bold part is [0, boldEnd)
  bool underline = false;   // the bold part is underlined too
  bool IsEmpty() const { return text.IsEmpty(); }
};

// A constant's value as the pane shows it: the value's text, reals with the system's decimal
// separator in place of the first period, texts in double quotes.
nexa::VString ConstantValueText(const nexa::VValueSingle& value);
// "name : value"; a name the constants manager does not know shows an empty value.
ExplorerPreviewText ConstantPreviewText(const nexa::VString& name);
// "name : type", with the length for an alpha field; empty for a field the table does not have.
ExplorerPreviewText FieldPreviewText(const VDBQzTableProxy* table, nexa::sLONG field);
// "(N) name" and a line feed (bold), then the command's description.
ExplorerPreviewText CommandPreviewText(nexa::sLONG command);
// The group's kind, name and member count (bold, underlined), then a line per kind it holds.
ExplorerPreviewText GroupPreviewText(const ObjectQzGroup& group);

// The group's summary drawn as its preview: the group's icon and title (bold, underlined), then
// under it a line per kind it holds, each after the kind's icon. Icons are those of the database's
// pictures (the dialog database's); the text alone without them.
nexa::VPicture* NewGroupPreviewPicture(const nexa::VRect& bounds, const ObjectQzGroup& group, VQzDatabase* icons);

// The text drawn in black on a white rectangle of the bounds' size, inset by 5 at the left and top;
// an empty picture when the context cannot be made. The caller owns the picture.
nexa::VPicture* NewTextPreviewPicture(const nexa::VRect& bounds, const ExplorerPreviewText& text);
