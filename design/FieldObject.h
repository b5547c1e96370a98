#pragma once
// A field of a table shown on a form: the table (0 the form's own) and the field number, with
// everything an entry object has. Stored as the chunk 'FILD'.
#include "design/EditableObject.h"

class VDBQzTableProxy;

class FieldObject : public EditableObject {
 public:
  explicit FieldObject(VLayoutDocument* document) : EditableObject(document) {}
  FieldObject(const FieldObject& source);
  nexa::sLONG GetObjectType() const override { return kObjectField; }
  nexa::sLONG GetEditorKind() const override { return 1; }
  LayoutObject* Clone() const override { return new FieldObject(*this); }
  const nexa::sLONG* GetTypeGroup() const override;
  bool IsField() const override { return true; }
  QZ_LAYOUT_RECORD_OVERRIDES;
  nexa::uBYTE GetDataKindByte() const override;
  nexa::sLONG IsPropertyApplicable(nexa::sLONG id) const override;
  nexa::sLONG GetPropertyStateForDataKind(nexa::sLONG id, nexa::sLONG kind, bool& decided) const override;
  bool FitsHeightToFont() const override { return true; }
  void DrawContent(nexa::VGraphicContext& context, nexa::sWORD dh, nexa::sWORD dv, bool preview = false) override;
  bool GetDataSourceName(nexa::VString& out) const override;
  // 240 the table, by its text in the form's table choices; 251 the field, by its name.
  void GetPropertyValue(nexa::sLONG id, PropertyDisplayer& value) const override;
  // A table without a field to show is refused with a beep, a field name the table does not
  // have is refused; neither changes anything.
  bool SetPropertyValue(nexa::sLONG id, PropertyDisplayer& value, bool& changed, bool& redraw) override;

  // The table proxy of the field's table: table N of the document's database, or the form's own
  // table for 0 (or for a table the database does not have).
  VDBQzTableProxy* GetFieldTable() const;
  // The language type of the field; 5 when there is no such field.
  nexa::uBYTE GetFieldType() const;
  bool IsValidField() const;
  // [Table]Field; empty for a field that does not exist.
  nexa::VString GetFieldReference() const;
  void SetTableNumber(nexa::uWORD number);
  void SetFieldNumber(nexa::uWORD number);
  // The display format follows the data kind of the field now bound: a picture takes drag and
  // drop, a boolean the given labels, both lose their rotation.
  void FollowDataKind(nexa::sLONG oldKind, const nexa::VString& booleanFormat);

  nexa::uWORD fieldNumber = 0;
  nexa::uWORD tableNumber = 0;  // 0: the form's own table
  nexa::uBYTE referenceTag = 0;
  nexa::uBYTE pictureOption = 0;
};
