#pragma once
// A rectangle of a form that shows another form: the list form of a related table or of a
// subtable, with a detail form to edit one record, or a project form. Stored as the chunk 'MULT'.
#include "design/LayoutObject.h"

class VDBQzTableProxy;
class VQzDatabase;
class VRedrawAccumulator;

class SubFormObject : public LayoutObject {
 public:
  explicit SubFormObject(VLayoutDocument* document) : LayoutObject(document) {}
  nexa::sLONG GetObjectType() const override { return kObjectSubform; }
  nexa::sLONG GetEditorKind() const override { return 11; }
  LayoutObject* Clone() const override { return new SubFormObject(*this); }
  bool IsSubForm() const override { return true; }
  QZ_LAYOUT_RECORD_OVERRIDES;
  void NormalizeDrawingSpec() override;
  void DrawContent(nexa::VGraphicContext& context, nexa::sWORD dh, nexa::sWORD dv, bool preview = false) override;
  // The bounds with the strips of the scroll bars shown beside the right and bottom edges.
  LegacyRect GetBounds() const override;
  nexa::sLONG GetObjectMethodID() const override { return objectMethodId; }
  void SetObjectMethodID(nexa::sLONG id) override { objectMethodId = id; }
  void SetEventMask(nexa::uLONG8 mask) override { eventMask = mask; }
  nexa::uLONG8 GetEventMask() const override { return eventMask; }
  bool GetDataSourceName(nexa::VString& out) const override;
  void SetDataSourceName(const nexa::VString& name) override;
  void ApplyLegacyFlags(nexa::uWORD flags);
  // Only from a subform: its flags, sizing, actions, selection mode, events and value type (not
  // what it shows, its variable or its method).
  void ApplyKindDefaults(const LayoutObject* source) override;
  // 340 the source shown, by its text in the form's subform sources (the untitled text for
  // none); a new source leaves the form names empty. A text no source has is refused.
  void GetPropertyValue(nexa::sLONG id, PropertyDisplayer& value) const override;
  bool SetPropertyValue(nexa::sLONG id, PropertyDisplayer& value, bool& changed, bool& redraw) override;
  // The form shown: the list form of a table (or subtable) when there is one, else the detail
  // form; a project form when the object shows one. A component library's subform that finds
  // no form of its own shows its host's project form of that name. False without a form of that
  // name; owner is the database whose form it is.
  bool GetShownForm(VDBQzTableProxy*& table, nexa::sLONG& formKey, VQzDatabase*& owner) const;
  // The shown form's document, built on first use; none when there is no such form or when it
  // would show itself through the documents that hold this one.
  VLayoutDocument* LoadShownDocument();
  // After forms were edited: a shown form whose layout changed (or is gone) is let go and the
  // object added to the area to redraw, as is a subform that showed nothing; then the form is
  // loaded again.
  void RefreshShownDocument(VRedrawAccumulator& redraw);
  // The change stamp of the shown form's layout when it was loaded; 0 when none is loaded.
  nexa::sLONG8 GetShownFormStamp() const { return shown.detailFormStamp; }

  nexa::uWORD subformFlags = 0;
  nexa::sWORD tableReference = 0;  // 0 none; -N table N; N the subtable of field N of the form's table
  nexa::VString detailFormName;
  nexa::VString listFormName;
  nexa::VString variableName;
  nexa::uBYTE valueType = 0;
  nexa::uLONG8 eventMask = 0;
  nexa::sLONG objectMethodId = 0;
  nexa::uBYTE autoSize = 0;
  nexa::uBYTE doubleClickAction = 0;  // 0, 12 or 30
  nexa::uBYTE secondAction = 0;       // 0 or 14
  nexa::sLONG selectionMode = 0;      // 0, 1 or 2

 private:
  // Each object builds its own: a copy starts without one.
  struct ShownDocument {
    ShownDocument() = default;
    ShownDocument(const ShownDocument&) {}
    ShownDocument& operator=(const ShownDocument&) { return *this; }
    ~ShownDocument() { Reset(); }
    void Reset();
    VLayoutDocument* document = nullptr;
    VDBQzTableProxy* table = nullptr;
    nexa::sLONG formKey = 0;
    VQzDatabase* database = nullptr;
    nexa::sLONG8 detailFormStamp = 0;
  };
  ShownDocument shown;
};
