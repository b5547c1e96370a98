#pragma once
// A static text of a form layout, and the group box, whose text is the title in its top edge.
#include "design/LayoutObject.h"

class TextObject : public LayoutObject {
 public:
  explicit TextObject(VLayoutDocument* document) : LayoutObject(document) {}
  nexa::sLONG GetObjectType() const override { return kObjectText; }
  nexa::sLONG GetEditorKind() const override { return 5; }
  LayoutObject* Clone() const override { return new TextObject(*this); }
  const nexa::sLONG* GetTypeGroup() const override;
  bool IsTextObject() const override { return true; }
  bool HasEditableText() const override { return true; }
  nexa::VString GetEditableText() const override { return labelText; }
  void SetEditedText(const nexa::VString& text) override { SetText(text); }
  nexa::sLONG ReadFromStream(VLayoutReadContext& context, LayoutChunkReader& chunk) override;
  nexa::sLONG WriteToStream(VLayoutWriteContext& context) override { return WriteTextChunk(context, GetChunkTag()); }
  nexa::sLONG ReadLegacyRecord(const nexa::uBYTE* record, nexa::sLONG length) override;
  VObjectRecord* NewObjectRecord() override;
  void NormalizeDrawingSpec() override;
  void GetPropertyValue(nexa::sLONG id, PropertyDisplayer& value) const override;
  bool SetPropertyValue(nexa::sLONG id, PropertyDisplayer& value, bool& changed, bool& redraw) override;
  void DrawContent(nexa::VGraphicContext& context, nexa::sWORD dh, nexa::sWORD dv, bool preview = false) override;
  const VLayoutObjectFontSpec* GetFontSpec() const override { return &fontSpec; }
  VLayoutObjectFontSpec* GetFontSpec() override { return &fontSpec; }
  // From a text or a group box (its kind's default), the font too.
  void ApplyKindDefaults(const LayoutObject* source) override;

  nexa::sLONG WriteTextChunk(VLayoutWriteContext& context, nexa::sLONG tag) const;
  virtual void SetText(const nexa::VString& text) { labelText = text; }
  const nexa::VString& GetText() const { return labelText; }
  // Stores the flag and fills (clear) or not (set).
  void SetTransparent(bool transparent);
  bool IsTransparent() const { return transparentFlag != 0; }

  VLayoutObjectFontSpec fontSpec;
  nexa::VString labelText;
  nexa::uBYTE showOutline = 0;
  nexa::uBYTE transparentFlag = 0;  // set exactly when the fill mode is 0
  nexa::sWORD textOrientation = 0;  // 0, 90, 180 or 270 degrees

 protected:
  virtual nexa::sLONG GetChunkTag() const;
  virtual nexa::uBYTE GetRecordKind() const { return 5; }
};

class GroupBoxObj : public TextObject {
 public:
  using TextObject::TextObject;
  nexa::sLONG GetObjectType() const override { return kObjectGroupBox; }
  // Only from a group box: as a text, and whether the title's width is ignored.
  void ApplyKindDefaults(const LayoutObject* source) override;
  nexa::sLONG GetEditorKind() const override { return 20; }
  LayoutObject* Clone() const override { return new GroupBoxObj(*this); }
  void NormalizeDrawingSpec() override;
  void SetText(const nexa::VString& text) override;
  void DrawContent(nexa::VGraphicContext& context, nexa::sWORD dh, nexa::sWORD dv, bool preview = false) override;

  nexa::uBYTE ignoresTitleWidth = 0;

 protected:
  nexa::sLONG GetChunkTag() const override;
  nexa::uBYTE GetRecordKind() const override { return 20; }
};
