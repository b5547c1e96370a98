#pragma once
// The form editor's settings for the run: the designer's preferences (keyboard step, scrolling
// and magnetism while dragging, what new editors show, the markers' colour, the default display
// item), the state of its palettes, and the objects template (the defaults of each kind of new
// object), kept as Base64 text under a preference key with the resource 'FOpt' 1001 as fallback.
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/pictor/VColor.h"

namespace nexa {
class VPreferences;
}

// The prefix of the designer's preference paths.
constexpr const char* kFormEditorPreferencePrefix = "org.qzdesk/form_editor";

struct FormEditorDesignerSettings {
  bool autoAlignment = false;      // magnetism while dragging; Control inverts it
  nexa::sLONG autoScroll = 0;      // 1: a drag past the area scrolls the view
  nexa::sLONG keyboardStep = 20;   // the arrow keys' step with Shift, and Duplicate's offset
  // What an editor shows for a form without saved editor settings.
  bool showLimits = true, showRulers = true, showPaper = true, showInheritedForm = true, showPage0 = true;
  bool showMarkers = true;  // table forms of kind 2 or 4 only
  nexa::sLONG defaultShield = 1;  // display item of new editors, 0 to 1023
  nexa::VColor markerColor{0, 0, 0, 255};
};

// The palettes' state, kept in memory for the run.
struct FormEditorInternalSettings {
  bool showProps = true, showTools = true, useList = true, useThemes = true, showMore = true, foldTools = true;
};

const FormEditorDesignerSettings& GetFormEditorDesignerSettings();
FormEditorInternalSettings& GetFormEditorInternalSettings();

// Reads the designer's keys (their defaults where absent, here and in the store's parents); null:
// the host database's user preferences (nothing without them). Open editors take them up as they use them.
void ReadDesignerPreferences(const nexa::VPreferences* store);
// Once a run: the palettes' state when the store knows it, the designer's keys, then the kind
// defaults of new objects from the objects template.
void LoadFormEditorSettings();
// The kind defaults as the objects template: 0 or an error of WriteObjectsTemplate (-2: a default
// could not be written).
nexa::sLONG StoreObjectsTemplate();
// For tests: the next LoadFormEditorSettings reads again (the kind defaults forgotten).
void ForgetFormEditorSettings();

// A resource of the program's own files (beside the program: the form editor's key tables and
// objects template); false when there is none.
bool ReadProgramResource(nexa::uLONG type, nexa::sLONG id, std::vector<nexa::uBYTE>& out);

// The objects template's block: 0, -50 without out, -1 without store. The store's own non-empty
// key is decoded (a text that is not Base64 says so in one line on standard error and falls back
// like a missing one); else the resource 'FOpt' 1001 of the host database's resources, -2 when
// there is none. Null store: the host database's user preferences.
nexa::sLONG ReadObjectsTemplate(std::vector<nexa::uBYTE>* out, const nexa::VPreferences* store = nullptr);
// Stores the block as Base64 under the key: 0, -50 without block, -1 without store.
nexa::sLONG WriteObjectsTemplate(const std::vector<nexa::uBYTE>* block, nexa::VPreferences* store = nullptr);
