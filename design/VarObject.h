#pragma once
// Every active object that shows a variable (or an expression) rather than a field: entry
// variables, buttons, check boxes, radio buttons, pop-up menus, scrollable areas, hierarchical
// lists, thermometers, rulers, dials, tab controls, splitters, plug-in areas... A display type
// selects the kind. Stored as the chunk 'VAR ' followed by 'DfPr' or 'DfSt' and 'Calc'.
#include <vector>

#include "design/EditableObject.h"

class VarObject : public EditableObject {
 public:
  explicit VarObject(VLayoutDocument* document) : EditableObject(document) {}
  VarObject(const VarObject& source);
  nexa::sLONG GetObjectType() const override;
  nexa::sLONG GetEditorKind() const override { return 9; }
  LayoutObject* Clone() const override { return new VarObject(*this); }
  // The editable attributes, then from a variable its action, shortcut, options and default
  // values; the own variable name stays unless the source has none.
  void ApplyKindDefaults(const LayoutObject* source) override;
  const nexa::sLONG* GetTypeGroup() const override;
  bool IsVariable() const override { return true; }
  bool IsPluginArea() const override { return displayType == 11; }
  // Buttons, check boxes and radio buttons edit their title, the format, in place.
  bool HasEditableText() const override {
    return displayType == 2 || displayType == 3 || displayType == 4 || displayType == 28;
  }
  nexa::VString GetEditableText() const override { return GetFormatString(); }
  void SetEditedText(const nexa::VString& text) override;
  QZ_LAYOUT_RECORD_OVERRIDES;
  nexa::uBYTE GetDataKindByte() const override { return dataKind; }
  nexa::sLONG IsPropertyApplicable(nexa::sLONG id) const override;
  // The fill colour row (222) by object type, and the rows of the gauges' settings (290-299, 557).
  nexa::sLONG VariableFillApplicability() const;
  nexa::sLONG GaugeApplicability(nexa::sLONG id) const;
  // The gauges' rows in their format parts; false for other ids (and for 299 and 557 on kinds
  // other than thermometers and rulers).
  bool GetGaugeProperty(nexa::sLONG id, PropertyDisplayer& value) const;
  bool SetGaugeProperty(nexa::sLONG id, PropertyDisplayer& value, bool& changed, bool& redraw);
  bool FitsHeightToFont() const override { return displayType == 0 || displayType == 1; }
  // Data source 0 is the variable.
  void SetDataSourceText(nexa::sLONG part, const nexa::VString& text) override {
    if (part == 0) SetDataSourceName(text);
  }
  void GetDataSourceText(nexa::sLONG part, nexa::VString& out) const override {
    out.Clear();
    if (part == 0) out = variableName;
  }
  nexa::sLONG GetDataSourcePropertyID(nexa::sLONG part) const override { return part == 0 ? 241 : -1; }
  bool GetDataSourceName(nexa::VString& out) const override;
  void SetDataSourceName(const nexa::VString& name) override;
  void GetPropertyValue(nexa::sLONG id, PropertyDisplayer& value) const override;
  bool SetPropertyValue(nexa::sLONG id, PropertyDisplayer& value, bool& changed, bool& redraw) override;

  // The display type changes and the data kind follows the new object type; 15 is stored as 0.
  void SetDisplayType(nexa::sLONG type, bool fromLegacy);
  // The data kind of an object whose format tells it (legacy records).
  void GuessDataKindFromFormat();
  // The line height of the object's font (scrollable areas of a group share the tallest).
  nexa::sWORD GetLineHeight() const { return fontSpec.lineHeight > 0 ? fontSpec.lineHeight : GetStandardLineHeight(); }
  // 'STR#' resources (count and Pascal strings) or one serialised string.
  void SetDefaultValuesFromBytes(const std::vector<nexa::uBYTE>& data, bool swapped);

  // --- drawing ---
  void PrepareDrawing(nexa::VGraphicContext& context) override;
  void DrawContent(nexa::VGraphicContext& context, nexa::sWORD dh, nexa::sWORD dv, bool preview = false) override;
  // The variable's name, or the object's name in double quotes when it has none.
  nexa::VString GetCaption() const;
  // A button's title: the format text, or the variable name when the editor shows names.
  nexa::VString GetDisplayedTitle(bool preview) const;
  // One tab per line of the default values, or one with the caption.
  void DrawTabsPreview(nexa::VGraphicContext& context, VIObj& info, const nexa::VString& caption);
  // The plug-in draws its area when its host's drawer says it has; else the placeholder with
  // the variable name.
  void DrawPluginArea(nexa::VGraphicContext& context, const nexa::VRect& rect);
  // A plug-in area's advanced properties, through the plug-in host (false without one).
  bool HasPluginAdvancedProperties();
  bool EditPluginAdvancedProperties();
  // The plug-in's side of an area in the form editor: set up on first use (the plug-in told when
  // it takes part in design mode), released at destruction and at a change of display type.
  struct PluginDesignState {
    bool setUp = false;
    bool accepted = false;        // the plug-in takes part in design mode
    bool drawsOffscreen = false;  // into a bitmap of its own rather than a port
    nexa::sLONG command = 0;      // the plug-in command set up, which every later event goes to
    nexa::VString kind;           // the format it was set up for: another kind sets up again
  };
  void SetUpPluginInstance();
  void ReleasePluginInstance();
  ~VarObject() override;

  nexa::VString variableName;
  nexa::sLONG displayType = 0;
  nexa::sLONG actionCode = 0;
  nexa::uBYTE legacyShortcutChar = 0;
  nexa::uBYTE legacyShortcutKey = 0;
  nexa::uWORD legacyShortcutModifiers = 0;
  nexa::uBYTE reservedFlag = 0;
  nexa::uBYTE splitterOption = 0;
  nexa::uBYTE reservedByte = 0;
  nexa::uBYTE checkBoxOption = 0;
  nexa::sWORD variableReservedWord = 0;
  nexa::uBYTE scrollBarSuppressed = 0;
  nexa::uBYTE dataKind = 0;
  nexa::uBYTE multiStyle = 0;  // styled text; stored after the chunk's other fields only when set
  // 1: printed, the object's height follows its text (stored after multiStyle only when set).
  nexa::uBYTE variablePrintFrame = 0;
  nexa::sLONG option527 = 0;
  nexa::VString shortcutText;
  nexa::uLONG shortcutKeyCode = 0;
  nexa::uLONG shortcutModifiers = 0;
  nexa::VString defaultValuesText;          // one value per line, CR between lines
  std::vector<nexa::uBYTE> defaultValuesData;  // a plug-in area's own data
  std::vector<nexa::uBYTE> calculationTokens;  // the stored expression of a name that is not a variable
  PluginDesignState pluginDesign;              // not copied: each object sets up its own
};

// The plug-in host's drawing of a plug-in area in design mode: true when the plug-in has drawn.
using LayoutPluginAreaDrawer = bool (*)(VarObject& area, nexa::VGraphicContext& context, const nexa::VRect& rect);
void SetLayoutPluginAreaDrawer(LayoutPluginAreaDrawer drawer);
// The plug-in host's questions about an area's advanced properties: whether it has them, and
// editing them (true when its data changed; the host stores the new data in defaultValuesData).
using LayoutPluginAreaQuestion = bool (*)(VarObject& area);
void SetLayoutPluginAreaEditors(LayoutPluginAreaQuestion hasProperties, LayoutPluginAreaQuestion edit);
// The plug-in host's setting up of an area's plug-in (filling its state) and its release.
using LayoutPluginAreaLifecycle = void (*)(VarObject& area);
void SetLayoutPluginAreaLifecycle(LayoutPluginAreaLifecycle setUp, LayoutPluginAreaLifecycle release);

// The object type of a display type (0 for types without one).
nexa::sLONG ObjectTypeForDisplayType(nexa::sLONG displayType);
// The display type of an object type below 100 (plug-in types give 11).
nexa::sLONG DisplayTypeForObjectType(nexa::sLONG objectType);
