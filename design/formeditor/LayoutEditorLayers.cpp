#include "design/formeditor/LayoutEditorLayers.h"

#include <string>

#include "database/VQzDatabase_dialQz.h"
#include "design/LayoutObject.h"
#include "design/VLayoutDocument.h"
#include "design/formeditor/LayoutEditorTracking.h"
#include "forms/objects/VFormObject.h"
#include "runtime/QzStringLists.h"
#include "platform/vuzorere/MacSystem.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {

LayerPalette* gLayerPalette = nullptr;  // made on first use, kept for the program's life

VString LayerVariable(const char* letter, sLONG n) {
  std::string name = "fe_calque";
  name += letter;
  name += std::to_string(n);
  return VString(name.c_str());
}

// The editor shows its layers again: knobs drawn away, palettes and menus told.
void LayersChanged(LayoutEditor& editor) {
  editor.InvalidateAll(false);
  editor.UpdatePalettes(false, true);
  editor.UpdateMenus();
  RefreshLayerPalette(&editor);
}

}  // namespace

bool IsOnPickableLayer(const VLayoutDocument& document, const LayoutObject& object) {
  const sLONG layer = object.level % 10;
  const VFormProperties& p = document.GetProperties();
  return p.layerVisible[layer] && p.layerPickable[layer];
}

void DeselectLayerObjects(LayoutEditor& editor, sLONG layer) {
  VLayoutDocument* document = editor.GetDocument();
  if (!document || layer < 0 || layer > 9) return;
  for (LayoutObject* o = document->GetPageFirstObject(-1); o; o = o->GetNext()) {
    if (!o->selected || o->level != layer) continue;
    o->selected = 0;
    editor.InvalidateObject(o, 10, false);
  }
}

bool MoveSelectionToLayer(LayoutEditor& editor, sLONG layer) {
  VLayoutDocument* document = editor.GetDocument();
  if (!document || layer < 0 || layer > 9 || !editor.CheckModifiable()) return false;
  bool changed = false;
  for (LayoutObject* o = document->GetPageFirstObject(-1); o; o = o->GetNext()) {
    if (!o->selected || o->level == layer) continue;
    o->SetLevel(uBYTE(layer));
    editor.InvalidateObject(o, 10, false);
    changed = true;
  }
  if (!changed) return false;
  CountChange(*document);
  LayersChanged(editor);
  return true;
}

bool SelectLayerObjects(LayoutEditor& editor, sLONG layer) {
  VLayoutDocument* document = editor.GetDocument();
  if (!document || layer < 0 || layer > 9 || !document->GetProperties().layerVisible[layer]) return false;
  bool changed = false;
  for (LayoutObject* o = document->GetPageFirstObject(-1); o; o = o->GetNext()) {
    const uBYTE selected = o->level == layer ? 1 : 0;
    if (o->selected == selected) continue;
    o->selected = selected;
    changed = true;
  }
  if (changed) LayersChanged(editor);
  return changed;
}

void GetLayerUsage(const LayoutEditor& editor, bool usage[10]) {
  for (int i = 0; i < 10; ++i) usage[i] = false;
  VLayoutDocument* document = editor.GetDocument();
  for (LayoutObject* o = document ? document->GetPageFirstObject(-1) : nullptr; o; o = o->GetNext())
    if (o->selected && o->level <= 9) usage[o->level] = true;
}

bool ApplyLayerSettings(LayoutEditor& editor, const LayerSettings& settings) {
  VLayoutDocument* document = editor.GetDocument();
  if (!document) return false;
  VFormProperties& p = document->GetProperties();
  bool changed = false;
  for (sLONG i = 0; i < 10; ++i) {
    const uBYTE visible = settings.visible[i] ? 1 : 0;
    if (visible != p.layerVisible[i]) {
      if (!visible) DeselectLayerObjects(editor, i);
      p.layerVisible[i] = visible;
      changed = true;
    }
    // A hidden layer's objects cannot be picked, whatever its box says.
    const uBYTE pickable = visible && settings.pickable[i] ? 1 : 0;
    if (pickable != p.layerPickable[i]) {
      if (!pickable) DeselectLayerObjects(editor, i);
      p.layerPickable[i] = pickable;
      changed = true;
    }
  }
  if (settings.current >= 0 && settings.current <= 9) {
    const sLONG c = settings.current;
    if (p.currentLayer != c || !p.layerVisible[c] || !p.layerPickable[c]) changed = true;
    p.currentLayer = uBYTE(c);
    p.layerVisible[c] = p.layerPickable[c] = 1;
  }
  if (changed) LayersChanged(editor);
  return changed;
}

// --- the palette ----------------------------------------------------------------------------------

void LayerPalette::DialogCreated(VQzDialog* d) {
  dialog = d;
  for (sLONG n = 1; n <= 10; ++n) {
    d->SetLongVariable(LayerVariable("v", n), 1);
    d->SetLongVariable(LayerVariable("a", n), 1);
    d->SetLongVariable(LayerVariable("n", n), 0);
    d->SetLongVariable(LayerVariable("s", n), 0);
    d->SetTextVariable(LayerVariable("", n), VString());
  }
}

void LayerPalette::DialogOpened(VQzDialog* d) {
  dialog = d;
  Fill(*d);
}

void LayerPalette::DialogClosing(VQzDialog* d) {
  if (dialog == d) dialog = nullptr;
}

void LayerPalette::Fill(VQzDialog& d) {
  VLayoutDocument* document = editor ? editor->GetDocument() : nullptr;
  if (!document) return;
  const VFormProperties& p = document->GetProperties();
  bool usage[10];
  GetLayerUsage(*editor, usage);
  for (sLONG i = 0; i < 10; ++i) {
    const sLONG n = i + 1;
    d.SetLongVariable(LayerVariable("v", n), p.layerVisible[i]);
    d.SetLongVariable(LayerVariable("a", n), p.layerPickable[i]);
    d.SetLongVariable(LayerVariable("n", n), p.currentLayer == i ? 1 : 0);
    d.SetLongVariable(LayerVariable("s", n), usage[i] ? 1 : 0);
    VString name = p.layerNames[i];
    if (name.IsEmpty()) {
      VString pattern;
      if (!LookupIndexedString(pattern, 374, 88)) pattern = VString("Layer %i");
      std::string text = pattern.ToUTF8();
      if (const size_t at = text.find("%i"); at != std::string::npos) text.replace(at, 2, std::to_string(n));
      name = VString(text.c_str());
    }
    d.SetTextVariable(LayerVariable("", n), name);
  }
  d.SetLongVariable(VString("P50"), editor->CheckModifiable() ? 0 : 1);
  d.MarkVariablesChanged();
  d.RefreshIfChanged();
}

void LayerPalette::Apply(VQzDialog& d) {
  if (!editor) return;
  LayerSettings settings;
  for (sLONG i = 0; i < 10; ++i) {
    settings.visible[i] = d.GetLongVariable(LayerVariable("v", i + 1)) != 0 ? 1 : 0;
    settings.pickable[i] = d.GetLongVariable(LayerVariable("a", i + 1)) != 0 ? 1 : 0;
    d.SetObjectEnabled(LayerVariable("a", i + 1), true, settings.visible[i] != 0);
    if (d.GetLongVariable(LayerVariable("n", i + 1)) != 0) settings.current = i;
  }
  ApplyLayerSettings(*editor, settings);
  Fill(d);
}

void LayerPalette::ObjectDataChanged(VQzDialog* d, VFormObject* object) {
  if (!object || !editor) return;
  VString objectName;
  object->GetName(objectName);
  const std::string name = objectName.ToUTF8();
  if (name.rfind("fe_calque", 0) != 0) return;
  VLayoutDocument* document = editor->GetDocument();
  if (!document) return;
  VFormProperties& p = document->GetProperties();
  if (name == LayerVariable("", p.currentLayer + 1).ToUTF8()) {
    // The current layer's name: kept unless the form cannot change.
    VString typed;
    d->GetTextVariable(objectName, typed);
    if (typed == p.layerNames[p.currentLayer] || editor->CheckModifiable()) {
      p.layerNames[p.currentLayer] = typed;
    } else {
      vuzorere::SysBeep(5);
      d->SetTextVariable(objectName, p.layerNames[p.currentLayer]);
    }
    return;
  }
  Apply(*d);
}

void LayerPalette::HandleMouseEvent(VQzDialog* d, VFormObject* object, VMouseEvent*) {
  // Open beside the editor, the palette hears its clicks as the form's click events.
  if (!object) return;
  VString name;
  object->GetName(name);
  ObjectClicked(d, 0, name);
}

void LayerPalette::ObjectClicked(VQzDialog* d, sLONG, const VString& name) {
  if (!editor || name.IsEmpty()) return;
  VLayoutDocument* document = editor->GetDocument();
  if (!document) return;
  const sLONG current = document->GetProperties().currentLayer;
  if (name == VString("fe_move2layer"))
    MoveSelectionToLayer(*editor, current);
  else if (name == VString("fe_select_layer"))
    SelectLayerObjects(*editor, current);
  else
    Apply(*d);
  Fill(*d);
}

void ShowLayerPalette(LayoutEditor* editor) {
  if (!gLayerPalette) gLayerPalette = new LayerPalette(editor);
  if (gLayerPalette->dialog) {
    gLayerPalette->dialog->BringToFront();
    return;
  }
  VQzDatabase* dialogs = GetDialogDatabase();
  if (!dialogs) return;
  if (VQzDialog* d = NewDialogFromForm(dialogs, VString("layer_palette"), gLayerPalette, false)) {
    gLayerPalette->dialog = d;
    if (!d->OpenWindow(2, 0))
      VQzDialog::CloseAndReleaseDialog(&gLayerPalette->dialog);
    else
      d->SetTitle(VString("Layers"));
  }
}

bool IsLayerPaletteOpen() { return gLayerPalette && gLayerPalette->dialog; }

void RefreshLayerPalette(LayoutEditor* editor) {
  if (!gLayerPalette) return;
  gLayerPalette->editor = editor;
  if (gLayerPalette->dialog) gLayerPalette->Fill(*gLayerPalette->dialog);
}

VQzDialog* GetLayerPaletteDialog() { return gLayerPalette ? gLayerPalette->dialog : nullptr; }

void ForgetLayerPaletteEditor(LayoutEditor* editor) {
  if (!gLayerPalette || gLayerPalette->editor != editor) return;
  gLayerPalette->editor = nullptr;
  if (gLayerPalette->dialog) VQzDialog::CloseAndReleaseDialog(&gLayerPalette->dialog);
}
