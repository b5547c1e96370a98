#include "runtime/QzColorDialog.h"

#include "app/base/VQzDialogResponder.h"
#include "platform/fenestra/VColorPanel.h"

using nexa::sLONG;
using nexa::VColor;
using nexa::VColorPanel;
using nexa::VString;

bool ShowColorDialog(sLONG startRGB, const VString& title, sLONG& outRGB) {
  VColor start;
  start.FromRGBColor(nexa::uLONG(startRGB) & 0xFFFFFFu);
  QzDialogRequest request;
  request.form = "color_dialog";
  request.texts = {{"color", VColorPanel::FormatHex(start)}, {"title", title}};
  request.choices = {"ok", "cancel"};
  request.defaultChoice = "cancel";
  QzDialogAnswer answer = RunHeadlessDialog(request);
  if (answer.cancelled || answer.hit != "ok") return false;
  VString text;
  VColor chosen;
  if (!answer.Value("color", text) || !VColorPanel::ParseHex(text, chosen)) return false;
  outRGB = sLONG(chosen.GetRGBColor() & 0xFFFFFFu);
  return true;
}
