// How the objects of a method's form look: font, colours, title, format, filter, visibility,
// entry, alignment, and the smaller options of their drawing and text.
#include <algorithm>
#include <cstring>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/FormObjectDesignation.h"
#include "commands/FormObjectProperties.h"
#include "commands/ListBoxColumnDesignation.h"
#include "database/VQzDatabase.h"
#include "design/specs/VLayoutObjectFontSpec.h"
#include "forms/VFormContext.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/controls/VFormObject_Control.h"
#include "listbox/VGridColumn.h"
#include "forms/objects/static/VFormObject_StaticText.h"
#include "forms/records/VFormRecords.h"
#include "forms/themes/VQzColor.h"
#include "runtime/ColorCodes.h"
#include "runtime/DisplayFormats.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uBYTE;
using nexa::VString;

namespace {

constexpr sWORD kErrNoSuchStyleSheet = 82;
const char* const kAutomaticStyleSheet = "__automatic__";

enum : sLONG {
  kSetFontSize = 2,
  kSetFontStyle = 3,
  kSetLegacyColors = 4,
  kSetRGBColors = 5,
};

enum : sLONG {
  kSetTitle = 0,
  kSetFormat = 1,
  kSetEnterable = 3,
  kSetVisible = 4,
  kSetAlignment = 5,
  kSetVerticalAlignment = 6,
};

bool HasController(const FormObjectDesignation& objects) {
  return objects.GetForm() && objects.GetForm()->GetInputController();
}

// The font of the object: its own from now on (no style sheet, not automatic).
VLayoutObjectFontSpec* OwnFont(VFormObject& object) {
  VLayoutObjectFontSpec* font = object.GetFontSpec();
  if (!font) return nullptr;
  font->automatic = false;
  font->styleSheet = -1;
  return font;
}

void SetFontName(VFormObject& object, const VString& name) {
  if (VLayoutObjectFontSpec* font = OwnFont(object)) {
    font->fontName = name;
    font->fontNumber = GetLegacyFontNumber(name);
    object.FontChanged(&name, nullptr, nullptr);
    RedrawObject(object);
  }
}

void SetFontSize(VFormObject& object, sLONG size) {
  if (VLayoutObjectFontSpec* font = OwnFont(object)) {
    font->size = sWORD(size);
    font->lineHeight = 0;
    object.FontChanged(nullptr, &size, nullptr);
    RedrawObject(object);
  }
}

void SetFontStyle(VFormObject& object, sLONG style) {
  if (VLayoutObjectFontSpec* font = OwnFont(object)) {
    font->style = nexa::uWORD(style);
    object.FontChanged(nullptr, nullptr, &style);
    RedrawObject(object);
  }
}

// A legacy colour number as a foreground and a background: 0 to 63 pick among the eight base
// colours (the foreground is n mod 8, with 0 and 1 exchanged, the background n div 8); 0 and
// below pick palette entries (the low byte of -n the foreground, the next the background).
void LegacyColorToColors(sLONG number, VQzColor& outFore, VQzColor& outBack) {
  sWORD foreCode, backCode;
  if (number > 0) {
    sLONG n = (number & 0x8000) ? 0 : std::min<sLONG>(number, 63);
    foreCode = sWORD(n % 8);
    if (foreCode <= 1) foreCode = sWORD(1 - foreCode);
    backCode = sWORD(n / 8);
  } else {
    const sLONG x = -number;
    foreCode = sWORD(256 + x % 256);
    backCode = sWORD(256 + (x / 256) % 256);
  }
  sLONG fore = 0, back = 0;
  ColorCodesToRGB(foreCode, backCode, &fore, &back);
  ColorFromLong(fore, outFore);
  ColorFromLong(back, outBack);
}

// Alignment of the language (1 default, 2 left, 3 centre, 4 right) and of the objects' fonts.
sLONG AlignmentFromLanguage(sLONG code) {
  switch (code) {
    case 1: return 0;
    case 2: return 8;
    case 3: return 11;
    case 4: return 9;
    default: return -1;
  }
}

sLONG AlignmentToLanguage(sLONG code) {
  switch (code) {
    case 0: return 1;
    case 8: return 2;
    case 11: return 3;
    case 9: return 4;
    default: return 0;
  }
}

// A one-character format of code 100 to 131 stands for built-in format code - 100.
void SetDisplayFormat(VFormObject& object, const VString& text) {
  VString format = text.GetLength() > 255 ? text.GetSubString(1, 255) : text;
  if (format.GetLength() == 1 && format[0] >= 100 && format[0] <= 131) {
    VActiveObjectRecord* active = ActiveRecordOf(object);
    if (!active) return;
    active->format[0] = 1;
    active->format[1] = uBYTE(format[0] - 100);
    RedrawObject(object);
    return;
  }
  object.SetFormat(format, 0);
  RedrawObject(object);
}

// A built-in format answers as the one character that sets it.
void GetDisplayFormatCode(const VFormObject& object, VString& out) {
  out.Clear();
  VActiveObjectRecord* active = ActiveRecordOf(object);
  if (!active) {
    object.GetFormat(out, 0);
    return;
  }
  uint8_t format[256];
  std::memcpy(format, active->format, sizeof format);
  if (format[0] == 1 && format[1] < 32) {
    out.AppendUniChar(nexa::UniChar(100 + format[1]));
    return;
  }
  out = VString(std::string_view(reinterpret_cast<const char*>(format + 1), format[0]));
}

void SetTitle(VFormObject& object, const VString& title) {
  // An entry area shows its value: its format is no title.
  if (IsEntryArea(object)) return;
  object.SetTitle(title, 0);
  RedrawObject(object);
}

void GetTitle(const VFormObject& object, VString& out) {
  out.Clear();
  if (!IsEntryArea(object)) object.GetTitle(out);
}

void SetVisible(VFormObject& object, bool visible) {
  if (object.IsHidden() == !visible) return;
  if (visible) {
    object.SetHidden(false, true);
    RedrawObject(object);
  } else {
    RedrawObject(object);
    object.SetHidden(true, true);
  }
}

}  // namespace

// 164: the font of the objects.
void Command_164(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VString name;
  GetTextParameter(call, objects.Next(), name);
  if (GetPendingLanguageErrorCode() != 0) return;
  objects.ForEach([&](VFormObject& object) { SetFontName(object, name); });
}

// 165, 166, 271, 628: font size, font style, legacy colours, RGB colours.
void Command_165(CommandCall& call, sLONG selector) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  const sLONG first = GetLongParameter(call, n);
  if (GetPendingLanguageErrorCode() != 0) return;
  switch (selector) {
    case kSetFontSize: {
      const sLONG size = std::max<sLONG>(0, sWORD(first & 0xFFFF));
      objects.ForEach([&](VFormObject& object) { SetFontSize(object, size); });
      break;
    }
    case kSetFontStyle:
      objects.ForEach([&](VFormObject& object) { SetFontStyle(object, first & 0xFF); });
      break;
    case kSetLegacyColors: {
      // The objects keep one foreground and one background: the second number's alternates
      // have nowhere to go.
      VQzColor fore, back;
      LegacyColorToColors(first, fore, back);
      objects.ForEach([&](VFormObject& object) { SetObjectColors(object, fore, back); });
      break;
    }
    case kSetRGBColors: {
      VQzColor fore, back;
      ColorFromLong(first, fore);
      ColorFromLong(GetLongParameter(call, n + 1), back);
      if (GetPendingLanguageErrorCode() != 0) return;
      objects.ForEach([&](VFormObject& object) { SetObjectColors(object, fore, back); });
      break;
    }
    default: break;
  }
}

// 194: the entry filter of the objects (an empty text removes it).
void Command_194(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VString filter;
  GetTextParameter(call, objects.Next(), filter);
  if (GetPendingLanguageErrorCode() != 0) return;
  objects.ForEach([&](VFormObject& object) {
    object.SetEntryFilter(filter, 0);
    RedrawObject(object);
  });
}

// 235, 236, 238, 603, 706, 1187: title, display format, entry, visibility, alignment, vertical
// alignment.
void Command_235(CommandCall& call, sLONG selector) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  switch (selector) {
    case kSetTitle:
    case kSetFormat: {
      VString text;
      GetTextParameter(call, n, text);
      if (GetPendingLanguageErrorCode() != 0) return;
      objects.ForEach([&](VFormObject& object) {
        selector == kSetTitle ? SetTitle(object, text) : SetDisplayFormat(object, text);
      });
      break;
    }
    case kSetEnterable: {
      const bool enterable = GetBooleanParameter(call, n);
      if (GetPendingLanguageErrorCode() != 0) return;
      objects.ForEach([&](VFormObject& object) { SetObjectEnterable(object, enterable); });
      break;
    }
    case kSetVisible: {
      const bool visible = GetBooleanParameter(call, n);
      if (GetPendingLanguageErrorCode() != 0) return;
      objects.ForEach([&](VFormObject& object) { SetVisible(object, visible); });
      ShowFormChanges(objects.GetForm());
      break;
    }
    case kSetAlignment:
    case kSetVerticalAlignment: {
      const sLONG code = AlignmentFromLanguage(GetLongParameter(call, n));
      if (GetPendingLanguageErrorCode() != 0 || code < 0) return;
      objects.ForEach([&](VFormObject& object) {
        if (selector == kSetAlignment)
          object.SetTextAlignment(code);
        else
          object.GetOptions().verticalAlignment = code;
        RedrawObject(object);
      });
      break;
    }
    default: break;
  }
}

namespace {

// 707, 1188: the last matching object's answer; OK is 1 only when nothing answered.
void AnswerAlignment(CommandCall& call, bool vertical) {
  FormObjectDesignation objects(call);
  sLONG answer = 0;
  objects.ForEach([&](VFormObject& object) {
    answer = AlignmentToLanguage(vertical ? object.GetOptions().verticalAlignment : object.GetTextAlignment());
  });
  SetLongResult(call, answer);
  SetOKVariable(call, answer == 0);
}

}  // namespace

void Command_707(CommandCall& call, sLONG) { AnswerAlignment(call, false); }
void Command_1188(CommandCall& call, sLONG) { AnswerAlignment(call, true); }

// 894: the display format of the last matching object, a built-in one as its one character.
void Command_894(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VString format;
  objects.ForEach([&](VFormObject& object) { GetDisplayFormatCode(object, format); });
  SetTextResult(call, format);
}

// 93: inverts the state of the entry areas (a check shown or not).
void Command_93(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  if (!HasController(objects)) return;
  objects.ForEach([&](VFormObject& object) {
    if (!IsEntryArea(object)) return;
    object.GetOptions().toggled = !object.GetOptions().toggled;
    object.MarkForRedraw(false);
  });
}

// --- getters ------------------------------------------------------------------------------------

void GetObjectVisibleCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VFormObject* object = objects.First();
  SetBooleanResult(call, object && !object->IsHidden());
}

void GetObjectEnterableCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VFormObject* object = objects.First();
  SetBooleanResult(call, object && IsObjectEnterable(*object));
}

void GetObjectTitleCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VString title;
  if (VFormObject* object = objects.First()) GetTitle(*object, title);
  SetTextResult(call, title);
}

void GetObjectFontCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VFormObject* object = objects.First();
  VLayoutObjectFontSpec* font = object ? object->GetFontSpec() : nullptr;
  SetTextResult(call, font ? font->fontName : object ? VString() : GetLegacyFontName(2));
}

void GetObjectFontSizeCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VFormObject* object = objects.First();
  VLayoutObjectFontSpec* font = object ? object->GetFontSpec() : nullptr;
  SetLongResult(call, font ? font->size : 0);
}

void GetObjectFontStyleCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VFormObject* object = objects.First();
  VLayoutObjectFontSpec* font = object ? object->GetFontSpec() : nullptr;
  SetLongResult(call, font ? font->style : 0);
}

void GetObjectFormatCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VString format;
  if (VFormObject* object = objects.First()) object->GetFormat(format, 0);
  SetTextResult(call, format);
}

// 1074: foreground, background and alternate background, each while the call has it.
void GetObjectColorsCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VQzColor fore(0, 0, 0), back(255, 255, 255);
  if (VFormObject* object = objects.First()) GetObjectColors(*object, fore, back);
  const sLONG n = objects.Next();
  SetLongParameter(call, n, fore.ToLong());
  if (call.parameterCount > n) SetLongParameter(call, n + 1, back.ToLong());
  if (call.parameterCount > n + 1) SetLongParameter(call, n + 2, back.ToLong());
}

void GetObjectTypeCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VFormObject* object = objects.First();
  SetLongResult(call, object ? object->GetObjectType() : 0);
}

// 1262, 1263: the language's alignment code 0 to 6; 1 to 4 also align the text as 706 does.
void SetObjectAlignmentCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG code = GetLongParameter(call, objects.Next());
  if (GetPendingLanguageErrorCode() != 0 || code < 0 || code > 6) return;
  objects.ForEach([&](VFormObject& object) {
    if (object.GetOptions().textAlignmentCode == code) return;
    object.GetOptions().textAlignmentCode = code;
    const sLONG font = AlignmentFromLanguage(code);
    if (font >= 0) object.SetTextAlignment(font);
    RedrawObject(object);
  });
}

void GetObjectAlignmentCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VFormObject* object = objects.First();
  sLONG code = 0;
  if (object)
    code = object->GetOptions().textAlignmentCode >= 0 ? object->GetOptions().textAlignmentCode
                                                        : AlignmentToLanguage(object->GetTextAlignment());
  SetLongResult(call, code);
}

// 1284, 1283: the rotation of the objects' text: 0, 90, 180 or 270.
void SetObjectOrientationCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG angle = GetLongParameter(call, objects.Next());
  if (GetPendingLanguageErrorCode() != 0 || (angle != 0 && angle != 90 && angle != 180 && angle != 270)) return;
  objects.ForEach([&](VFormObject& object) {
    if (object.GetRotation() == angle) return;
    object.SetRotation(angle);
    if (object.GetRotation() == angle) RedrawObject(object);
  });
}

void GetObjectOrientationCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VFormObject* object = objects.First();
  SetLongResult(call, object ? object->GetRotation() : 0);
}

// 1295, 1296: the text an empty entry area shows.
void SetObjectPlaceholderCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VString text;
  GetTextParameter(call, objects.Next(), text);
  if (GetPendingLanguageErrorCode() != 0) return;
  objects.ForEach([&](VFormObject& object) {
    if (!IsEntryArea(object)) return;
    object.GetOptions().placeholder = text;
    RedrawObject(object);
  });
}

void GetObjectPlaceholderCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VFormObject* object = objects.First();
  SetTextResult(call, object ? object->GetOptions().placeholder : VString());
}

// 1181, 1182: the help tip (at most 512 characters).
void SetObjectHelpTipCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VString text;
  GetTextParameter(call, objects.Next(), text);
  if (GetPendingLanguageErrorCode() != 0 || !HasController(objects)) return;
  objects.ForEach([&](VFormObject& object) { object.SetHelpTip(text, 0); });
  ForEachDesignatedListBoxPart(objects, [&](VFormObject_ListBox&, VGridColumn& column, EListBoxPart part) {
    if (part == EListBoxPart::Header)
      column.GetHeader()->SetTip(text);
    else
      column.GetFooter()->SetTip(text);
  });
}

void GetObjectHelpTipCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VString text;
  if (VFormObject* object = objects.First()) {
    object->GetHelpTip(text, 0);
  } else {
    // The first header or footer the designation names.
    bool first = true;
    ForEachDesignatedListBoxPart(objects, [&](VFormObject_ListBox&, VGridColumn& column, EListBoxPart part) {
      if (first) {
        if (part == EListBoxPart::Header)
          column.GetHeader()->GetTip(text);
        else
          column.GetFooter()->GetTip(text);
      }
      first = false;
    });
  }
  SetTextResult(call, text);
}

// 1259, 1260: the style code of buttons and the controls like them.
void SetObjectStyleCodeCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VString text;
  GetTextParameter(call, objects.Next(), text);
  if (GetPendingLanguageErrorCode() != 0 || text.IsEmpty()) return;
  const sLONG code = sLONG(uBYTE(sWORD(text.GetLong())));
  const bool refused = code == 25 || code == 28 || code == 29 || code == 30 || code == 33 || code == 34 || code >= 41;
  if (refused) return;
  objects.ForEach([&](VFormObject& object) {
    object.SetButtonStyle(code);
    RedrawObject(object);
  });
}

void GetObjectStyleCodeCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VFormObject* object = objects.First();
  VString text;
  text.AppendLong(object ? object->GetButtonStyle() : 0);
  SetTextResult(call, text);
}

// 1177, 1178: the focus ring is not drawn around the object.
void SetObjectFocusRingHiddenCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const bool hidden = GetBooleanParameter(call, objects.Next());
  if (GetPendingLanguageErrorCode() != 0 || !HasController(objects)) return;
  objects.ForEach([&](VFormObject& object) {
    if (object.GetOptions().focusRingHidden == hidden) return;
    object.GetOptions().focusRingHidden = hidden;
    RedrawObject(object);
  });
}

void GetObjectFocusRingHiddenCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VFormObject* object = objects.First();
  SetBooleanResult(call, object && object->GetOptions().focusRingHidden);
}

// 1123, 1079: the control is enabled only while its variable's enabled flag is.
void SetObjectEnableControlCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const bool flag = GetBooleanParameter(call, objects.Next());
  if (GetPendingLanguageErrorCode() != 0) return;
  objects.ForEach([&](VFormObject& object) {
    if (object.GetOptions().enableControl == flag) return;
    object.GetOptions().enableControl = flag;
    RedrawObject(object);
  });
}

void GetObjectEnableControlCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VFormObject* object = objects.First();
  SetBooleanResult(call, object && ActiveRecordOf(*object) && object->GetOptions().enableControl);
}

// 1257, 1258: the style sheet the objects' text follows; "__automatic__" the automatic one, an
// empty name none.
void SetObjectStyleSheetCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VString name;
  GetTextParameter(call, objects.Next(), name);
  if (GetPendingLanguageErrorCode() != 0) return;
  const bool automatic = name.EqualToString(VString(kAutomaticStyleSheet), true);
  if (!automatic && !name.IsEmpty()) {
    // The database's style sheets are kept as stored bytes only: no name is known.
    RaiseCallErrorWithText(kErrNoSuchStyleSheet, call, name);
    return;
  }
  objects.ForEach([&](VFormObject& object) {
    VLayoutObjectFontSpec* font = object.GetFontSpec();
    if (!font) return;
    if (automatic)
      font->SetAutomatic(true);
    else
      font->SetStyleSheet(-1);
    RedrawObject(object);
  });
}

void GetObjectStyleSheetCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VFormObject* object = objects.First();
  VLayoutObjectFontSpec* font = object ? object->GetFontSpec() : nullptr;
  SetTextResult(call, font && font->automatic ? VString(kAutomaticStyleSheet) : VString());
}

namespace {

// Text entry areas (of a text or picture value) and web areas take the edit option.
bool TakesEditOption(const VFormObject& object) {
  if (object.GetRecord() && object.GetRecord()->kind == kRecordWebArea) return true;
  if (ObjectSubkind(object) != 0) return false;
  switch (ObjectValueType(object)) {
    case 0: case 2: case 3: case 5: case 10: case 24: case 33: return true;
    default: return false;
  }
}

}  // namespace

// 1251, 1252: the edit option of text, picture and web areas.
void SetObjectEditOptionCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const bool flag = GetBooleanParameter(call, objects.Next());
  if (GetPendingLanguageErrorCode() != 0) return;
  objects.ForEach([&](VFormObject& object) {
    if (TakesEditOption(object)) object.GetOptions().editOption = flag;
  });
}

void GetObjectEditOptionCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VFormObject* object = objects.First();
  SetBooleanResult(call, object && TakesEditOption(*object) && object->GetOptions().editOption);
}

// 1249, 1250: an option of the objects of control kind 4.
void SetObjectAuxFlagCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const bool flag = GetBooleanParameter(call, objects.Next());
  if (GetPendingLanguageErrorCode() != 0) return;
  objects.ForEach([&](VFormObject& object) {
    if (ObjectSubkind(object) != 4) return;
    object.GetOptions().auxiliaryFlag = flag;
    RedrawObject(object);
  });
}

void GetObjectAuxFlagCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VFormObject* object = objects.First();
  SetBooleanResult(call, object && ObjectSubkind(*object) == 4 && object->GetOptions().auxiliaryFlag);
}

// 1261: the format option of entry areas.
void GetObjectFlag83Command(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VFormObject* object = objects.First();
  SetBooleanResult(call, object && IsEntryArea(*object) && object->GetOptions().formatOption);
}
