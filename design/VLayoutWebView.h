#pragma once
// A web area: the runtime shows a page in it through the standard web component ("!webv") or
// the integrated engine ("!webk"). Stored as the chunk 'WEBV' followed by its settings bag in
// 'WBVW'.
#include "design/EditableObject.h"
#include "design/FormEditorUtilities.h"

namespace nexa {
class VValueBag;
}

class VLayoutWebView : public EditableObject {
 public:
  explicit VLayoutWebView(VLayoutDocument* document) : EditableObject(document) {}
  nexa::sLONG GetObjectType() const override { return kObjectWebArea; }
  nexa::sLONG GetEditorKind() const override { return 23; }
  LayoutObject* Clone() const override { return new VLayoutWebView(*this); }
  // Only from a web area: the editable attributes and its variables and engine settings.
  void ApplyKindDefaults(const LayoutObject* source) override;
  bool IsWebArea() const override { return true; }
  nexa::uBYTE GetDataKindByte() const override { return 2; }
  nexa::sLONG ReadFromStream(VLayoutReadContext& context, LayoutChunkReader& chunk) override;
  nexa::sLONG WriteToStream(VLayoutWriteContext& context) override;
  nexa::sLONG ReadLegacyRecord(const nexa::uBYTE*, nexa::sLONG) override { return 0; }
  VObjectRecord* NewObjectRecord() override;
  void NormalizeDrawingSpec() override;
  bool GetDataSourceName(nexa::VString& out) const override;
  void DrawContent(nexa::VGraphicContext& context, nexa::sWORD dh, nexa::sWORD dv, bool preview = false) override;
  void SetDataSourceName(const nexa::VString& name) override;
  void GetPropertyValue(nexa::sLONG id, PropertyDisplayer& value) const override;
  bool SetPropertyValue(nexa::sLONG id, PropertyDisplayer& value, bool& changed, bool& redraw) override;

  // "url", "progression", "numProc", "scriptFlags" (64 characters "0" and "1"),
  // "useIntegratedWebkit", "allowMethodAccess".
  void WriteSettings(nexa::VValueBag& bag) const;
  void ReadSettings(const nexa::VValueBag& bag);

  nexa::VString urlVariableName;
  nexa::VString progressVariableName;
  nexa::VString webVariableName;
  nexa::sLONG useIntegratedEngine = 0;
  nexa::sLONG allowMethodAccess = 0;
};


