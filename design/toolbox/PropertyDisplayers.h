#pragma once
// The rows of the property list: a theme header, or a property row that owns
// the legacy control editing its value (its command's number is the property
// id). The list places the control over the value cell of the current row and
// has the other rows draw their values themselves.
#include <memory>
#include <vector>

#include "design/LayoutObject.h"
#include "legacy/toolbox/strings/VUniString.h"

class PropertyList;
class VQzPictureContainer;
namespace oldbox {
class VCommand;
class VControl;
class VPainter;
class VResourceFile;
class VTextMenu;
}  // namespace oldbox

class TruePropertyDisplayer;

class ThemePropertyDisplayer : public PropertyDisplayer {
 public:
  enum : nexa::sLONG { kLockClosed = 0, kLockOpen = 1, kNoLock = 2 };

  ThemePropertyDisplayer(PropertyList* list, oldbox::VPainter* painter, const nexa::VString& title,
                         nexa::sWORD pictureNumber, nexa::sWORD menuId, nexa::sWORD themeId);
  ~ThemePropertyDisplayer() override;

  nexa::sLONG Update(nexa::uBYTE* applicability, bool hide, nexa::sWORD mode) override;
  bool IsTheme() const override { return true; }
  nexa::sLONG HandleKey(PropertyList* list, oldbox::VKeySwitch& key) override;
  void GetName(oldbox::VString& out) const override { out.AssignValue(fTitle); }
  nexa::sLONG GetPropertyId() const override { return fLockId; }
  // Rows never give a theme an editor: enabled always.
  void SetEnabled(bool) override { fEnabled = true; }

  void AddRow(TruePropertyDisplayer* row) { fRows.push_back(row); }
  const std::vector<TruePropertyDisplayer*>& GetRows() const { return fRows; }
  bool IsExpanded() const { return fExpanded; }
  void SetExpanded(bool flag) { fExpanded = flag; }
  nexa::sLONG GetLockState() const { return fLockState; }
  void SetLockState(nexa::sLONG state) { fLockState = state; }
  nexa::sLONG GetLockId() const { return fLockId; }
  nexa::sWORD GetThemeId() const { return fThemeId; }
  VQzPictureContainer* GetIcon() const { return fIcon.get(); }
  oldbox::VTextMenu* GetMenu() const { return fMenu.get(); }

 private:
  std::vector<TruePropertyDisplayer*> fRows;  // the list owns them
  oldbox::VStr<31> fTitle;
  bool fExpanded = true;
  std::unique_ptr<VQzPictureContainer> fIcon;
  std::unique_ptr<oldbox::VTextMenu> fMenu;
  nexa::sLONG fLockId = 0;
  nexa::sLONG fLockState = kNoLock;
  nexa::sWORD fThemeId = 0;
};

class TruePropertyDisplayer : public PropertyDisplayer {
 public:
  ~TruePropertyDisplayer() override;

  nexa::sLONG Update(nexa::uBYTE* applicability, bool hide, nexa::sWORD mode) override;
  void SetRow(PropertyList* list, nexa::sWORD row) override;
  nexa::sLONG HandleKey(PropertyList* list, oldbox::VKeySwitch& key) override;
  void GetName(oldbox::VString& out) const override;
  oldbox::VFrame* GetEditor() const override;
  nexa::sLONG GetPropertyId() const override;

  virtual void DrawValue(oldbox::VPainter& painter, PropertyList* list, nexa::sLONG x, nexa::sLONG y, nexa::sLONG width,
                         nexa::sLONG height, bool current);
  virtual bool DrawDisabled(oldbox::VPainter& painter, PropertyList* list, nexa::sLONG x, nexa::sLONG y,
                            nexa::sLONG width, nexa::sLONG height, bool current);
  virtual void SetFocus(PropertyList* list, bool on);
  // After the form editor loaded the property's value into the command.
  virtual void SetActive(oldbox::VCommand* command, bool inactive);
  virtual nexa::sLONG GetSecondaryCommand() const;

  oldbox::VControl* GetControl() const { return fControl; }
  oldbox::VCommand* GetCommand() const;
  // The editor is placed in a cell and shown (it draws the value itself then).
  bool IsEditorVisible() const;
  // Destroys the editor, however it is placed.
  void DisposeEditor();

 protected:
  TruePropertyDisplayer() = default;
  // Prepares the new editor the rows' way: a value for its command, hidden,
  // detached, no tips.
  void AdoptEditor(oldbox::VControl* control, bool partTipsOff);
  // The value itself once the cell is erased (the plain text by default).
  virtual void DrawKindValue(oldbox::VPainter& painter, PropertyList* list, nexa::sLONG x, nexa::sLONG y,
                             nexa::sLONG width, nexa::sLONG height);
  // The command's value as text in the list font, in the box (x + 2, y, w - 3,
  // h - 1).
  void DrawValueText(oldbox::VPainter& painter, nexa::sLONG x, nexa::sLONG y, nexa::sLONG width, nexa::sLONG height);
  bool HasNoValue() const;

  oldbox::VControl* fControl = nullptr;
};

// The grid line of a cell: along its bottom edge, then up its right edge.
void DrawCellGridLines(oldbox::VPainter& painter, nexa::sLONG x, nexa::sLONG y, nexa::sLONG width, nexa::sLONG height);
// The inner box of a cell with no agreed value: the grey 8 x 8 pattern.
void DrawMixedValue(oldbox::VPainter& painter, nexa::sLONG x, nexa::sLONG y, nexa::sLONG width, nexa::sLONG height);

// The row of an editor kind ('XEDT', 'XCCH'...) for a property; null for a kind
// no row is made for. The file is the design resource file the controls read
// their templates from.
TruePropertyDisplayer* NewPropertyDisplayer(nexa::uLONG kind, PropertyList* list, oldbox::VPainter* painter,
                                            oldbox::VResourceFile* file, nexa::sWORD templateId,
                                            nexa::sLONG propertyId);

// The kinds, each with the control it edits with.
class EditPropertyDisplayer : public TruePropertyDisplayer {
 public:
  EditPropertyDisplayer(PropertyList* list, oldbox::VPainter* painter, oldbox::VResourceFile* file, nexa::sWORD number,
                        nexa::sLONG command);
};

class ButtonPropertyDisplayer : public TruePropertyDisplayer {
 public:
  ButtonPropertyDisplayer(PropertyList* list, oldbox::VPainter* painter, oldbox::VResourceFile* file,
                          nexa::sWORD number, nexa::sLONG command);
  void SetRow(PropertyList* list, nexa::sWORD row) override;
  void SetFocus(PropertyList*, bool) override {}
};

class DropDownPropertyDisplayer : public TruePropertyDisplayer {
 public:
  DropDownPropertyDisplayer(PropertyList* list, oldbox::VPainter* painter, oldbox::VResourceFile* file,
                            nexa::sWORD number, nexa::sLONG command);
  void SetFocus(PropertyList* list, bool on) override;
};

class DropDownEditorPropertyDisplayer : public TruePropertyDisplayer {
 public:
  DropDownEditorPropertyDisplayer(PropertyList* list, oldbox::VPainter* painter, oldbox::VResourceFile* file,
                                  nexa::sWORD number, nexa::sLONG command);
  void SetFocus(PropertyList* list, bool on) override;
};

class CheckBoxPropertyDisplayer : public TruePropertyDisplayer {
 public:
  CheckBoxPropertyDisplayer(PropertyList* list, oldbox::VPainter* painter, oldbox::VResourceFile* file,
                            nexa::sWORD number, nexa::sLONG command);
  void SetRow(PropertyList* list, nexa::sWORD row) override;
  nexa::sLONG HandleKey(PropertyList* list, oldbox::VKeySwitch& key) override;
  void DrawValue(oldbox::VPainter& painter, PropertyList* list, nexa::sLONG x, nexa::sLONG y, nexa::sLONG width,
                 nexa::sLONG height, bool current) override;
  void SetFocus(PropertyList*, bool) override {}
  void SetActive(oldbox::VCommand* command, bool inactive) override;
};

class ColorPropertyDisplayer : public TruePropertyDisplayer {
 public:
  ColorPropertyDisplayer(PropertyList* list, oldbox::VPainter* painter, oldbox::VResourceFile* file, nexa::sWORD number,
                         nexa::sLONG command);
  const oldbox::VString& GetCaption() const { return fCaption; }

 protected:
  void DrawKindValue(oldbox::VPainter& painter, PropertyList* list, nexa::sLONG x, nexa::sLONG y, nexa::sLONG width,
                     nexa::sLONG height) override;

 private:
  oldbox::VStr<255> fCaption;
};

class LinePropertyDisplayer : public TruePropertyDisplayer {
 public:
  LinePropertyDisplayer(PropertyList* list, oldbox::VPainter* painter, oldbox::VResourceFile* file, nexa::sWORD number,
                        nexa::sLONG command);

 protected:
  void DrawKindValue(oldbox::VPainter& painter, PropertyList* list, nexa::sLONG x, nexa::sLONG y, nexa::sLONG width,
                     nexa::sLONG height) override;
};

class LineDashPropertyDisplayer : public TruePropertyDisplayer {
 public:
  LineDashPropertyDisplayer(PropertyList* list, oldbox::VPainter* painter, oldbox::VResourceFile* file,
                            nexa::sWORD number, nexa::sLONG command);

 protected:
  void DrawKindValue(oldbox::VPainter& painter, PropertyList* list, nexa::sLONG x, nexa::sLONG y, nexa::sLONG width,
                     nexa::sLONG height) override;
};

class PatternPropertyDisplayer : public TruePropertyDisplayer {
 public:
  PatternPropertyDisplayer(PropertyList* list, oldbox::VPainter* painter, oldbox::VResourceFile* file,
                           nexa::sWORD number, nexa::sLONG command);

 protected:
  void DrawKindValue(oldbox::VPainter& painter, PropertyList* list, nexa::sLONG x, nexa::sLONG y, nexa::sLONG width,
                     nexa::sLONG height) override;
};

class VEditBoxButtonPropertyDisplayer : public TruePropertyDisplayer {
 public:
  VEditBoxButtonPropertyDisplayer(PropertyList* list, oldbox::VPainter* painter, oldbox::VResourceFile* file,
                                  nexa::sWORD number, nexa::sLONG command);
};

class ScriptEditorPropertyDisplayer : public TruePropertyDisplayer {
 public:
  ScriptEditorPropertyDisplayer(PropertyList* list, oldbox::VPainter* painter, oldbox::VResourceFile* file,
                                nexa::sWORD number, nexa::sLONG command);
};

class VEditBoxSwitchPropertyDisplayer : public TruePropertyDisplayer {
 public:
  VEditBoxSwitchPropertyDisplayer(PropertyList* list, oldbox::VPainter* painter, oldbox::VResourceFile* file,
                                  nexa::sWORD number, nexa::sLONG command);
  nexa::sLONG GetSecondaryCommand() const override;

 protected:
  void DrawKindValue(oldbox::VPainter& painter, PropertyList* list, nexa::sLONG x, nexa::sLONG y, nexa::sLONG width,
                     nexa::sLONG height) override;
};

class KeySwitchPropertyDisplayer : public TruePropertyDisplayer {
 public:
  KeySwitchPropertyDisplayer(PropertyList* list, oldbox::VPainter* painter);
  void DrawValue(oldbox::VPainter& painter, PropertyList* list, nexa::sLONG x, nexa::sLONG y, nexa::sLONG width,
                 nexa::sLONG height, bool current) override;
};

// The text a shortcut value ("key{{{}}}code{{{}}}modifiers") shows; empty for
// an empty value.
using ShortcutFormatter = nexa::VString (*)(const nexa::VString& key, nexa::sLONG keyCode, nexa::sLONG modifiers);
void SetShortcutFormatter(ShortcutFormatter formatter);
nexa::VString FormatShortcutValue(const nexa::VString& stored);
// The text of a shortcut given as its key and modifiers.
nexa::VString FormatShortcut(const nexa::VString& key, nexa::sLONG modifiers);
