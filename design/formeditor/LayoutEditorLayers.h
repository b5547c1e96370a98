#pragma once
// The ten layers of a form as its editor handles them: which show, which can be picked, which
// is current; moving the selection to a layer, selecting a layer's objects, and the layer
// palette ("layer_palette"), one for the whole program, showing the editor that refreshed it last.
#include "design/formeditor/LayoutEditor.h"
#include "ui/dialogs/IQzDialogDelegate.h"

class VQzDialog;

// Whether clicks and marquees reach the object: its layer shows and can be picked.
bool IsOnPickableLayer(const VLayoutDocument& document, const LayoutObject& object);
// Deselects the selected top-level objects of a layer (0 to 9).
void DeselectLayerObjects(LayoutEditor& editor, nexa::sLONG layer);
// Every selected top-level object goes to layer n (0 to 9); whether one changed layer.
bool MoveSelectionToLayer(LayoutEditor& editor, nexa::sLONG layer);
// The selection becomes exactly the objects of a visible layer; whether it changed.
bool SelectLayerObjects(LayoutEditor& editor, nexa::sLONG layer);
// Per layer whether it holds selected objects (top level; a group counts for its own layer).
void GetLayerUsage(const LayoutEditor& editor, bool usage[10]);

// The palette's check boxes and radio buttons, as the document is to take them: for layer N
// (1 to 10) visible "fe_calquev"N, pickable "fe_calquea"N, current "fe_calquen"N.
struct LayerSettings {
  nexa::uBYTE visible[10] = {};
  nexa::uBYTE pickable[10] = {};
  nexa::sLONG current = -1;  // the layer whose radio button is on; -1 none
};
// Takes the settings into the document: a layer that is hidden or stops being pickable has its
// selected objects deselected first; a hidden layer cannot be picked; the current layer becomes
// visible and pickable. Whether anything changed.
bool ApplyLayerSettings(LayoutEditor& editor, const LayerSettings& settings);

class LayerPalette : public IQzDialogDelegate {
 public:
  explicit LayerPalette(LayoutEditor* e) : editor(e) {}
  void DialogCreated(VQzDialog* dialog) override;
  void DialogOpened(VQzDialog* dialog) override;
  void DialogClosing(VQzDialog* dialog) override;
  void ObjectDataChanged(VQzDialog* dialog, VFormObject* object) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  void HandleMouseEvent(VQzDialog* dialog, VFormObject* object, nexa::VMouseEvent* event) override;

  // The palette's variables from the editor's document, and back.
  void Fill(VQzDialog& dialog);
  void Apply(VQzDialog& dialog);

  LayoutEditor* editor;
  VQzDialog* dialog = nullptr;
};

// Shows the program's layer palette (made on first use) for the editor, or brings it to the front.
void ShowLayerPalette(LayoutEditor* editor);
bool IsLayerPaletteOpen();
// Points the palette at the editor and, while it is open, shows that editor's layers.
void RefreshLayerPalette(LayoutEditor* editor);
// The palette's dialog while it is open (scripts and tests reach its variables there).
VQzDialog* GetLayerPaletteDialog();
// An editor that goes away leaves the palette.
void ForgetLayerPaletteEditor(LayoutEditor* editor);
