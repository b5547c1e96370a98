#pragma once
// The base painter: draws the platform's own controls from a drawing state in the look that is
// the same everywhere (flat grey buttons, white boxes, black frames). The themed looks replace
// its drawing operations.
#include "platform/fundus/VObject.h"

namespace nexa {
class VColor;
class VRect;
class VString;
class VGraphicContext;
}  // namespace nexa
class VIObj;
class VQzColor;

class GCVI_Handler : public nexa::VObject {
 public:
  static GCVI_Handler* GetBasePainter();

  // Colours, then the drawing of the draw kind; the context's state is restored afterwards.
  void DrawControl(nexa::VGraphicContext* context, VIObj& obj);
  // Foreground and background of the state: automatic colours by draw kind, palette colours
  // resolved.
  virtual void GetColors(const VIObj& obj, nexa::VColor& outFore, nexa::VColor& outBack) const;
  static nexa::VColor ResolveColor(const VQzColor& color);

  virtual void DrawBackground(nexa::VGraphicContext* context, VIObj& obj);
  virtual void DrawLine(nexa::VGraphicContext* context, VIObj& obj);
  virtual void DrawRectangle(nexa::VGraphicContext* context, VIObj& obj);
  virtual void DrawOval(nexa::VGraphicContext* context, VIObj& obj);
  virtual void DrawRoundRectangle(nexa::VGraphicContext* context, VIObj& obj);
  virtual void DrawPushButton(nexa::VGraphicContext* context, VIObj& obj);
  virtual void DrawCheckRadio(nexa::VGraphicContext* context, VIObj& obj);
  virtual void DrawFrame(nexa::VGraphicContext* context, VIObj& obj);
  virtual void DrawButtonGrid(nexa::VGraphicContext* context, VIObj& obj);
  virtual void DrawSplitter(nexa::VGraphicContext* context, VIObj& obj);
  // Text centred vertically in the rectangle, in the context's text colour.
  void DrawText(nexa::VGraphicContext* context, const VIObj& obj, const nexa::VString& text, const nexa::VRect& rect,
                nexa::sLONG horizontalAlign);

 private:
  void DrawControlContent(nexa::VGraphicContext* context, VIObj& obj);
};
