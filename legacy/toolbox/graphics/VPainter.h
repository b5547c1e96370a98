#pragma once
// The legacy toolbox's drawing object: a QuickDraw-like model over one GDI device context. Pen
// and fill colours come from the current look by index, patterns are 8 x 8 cells, there is a back
// colour for erasing, a drawing mode, a text colour and mode, a font by name, size and face bits,
// a stack of origins, a scale and a device zoom, and stacks of clip regions and of objects
// selected for a while. Setters only record the state; the next drawing that needs a pen, brush
// or font makes it, selects it and selects back what was there.
//
// A device position is the painter position times the scale (and the zoom when on), truncated
// toward zero, plus the origin in device pixels.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "legacy/toolbox/collections/VStacks.h"
#include "legacy/toolbox/core/VObject.h"
#include "legacy/toolbox/graphics/VFontBuffer.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "platform/win32/gdi/Gdi.h"

namespace oldbox {

class VFrame;
class VIcon;
class VLookHandler;
class VPicture;
struct VMacBitMap;
struct VMacPixMap;
class VOval;
class VPolygon;
class VRect;
class VRegion;
class VRoundRect;
class VShape;
class VLine;

class VPainter : public VObject, public VFontBuffer::Measurer {
 public:
  VPainter();
  VPainter(win32::HDC dc, bool manageState);
  ~VPainter() override;
  VPainter(const VPainter&) = delete;
  VPainter& operator=(const VPainter&) = delete;

  // ---- The device context.
  void AttachDC(win32::HDC dc);
  void RestoreDCState(bool forget);
  void SetDefaultState();
  void BeginDrawing(win32::HDC dc);
  void EndDrawing();
  bool IsDrawingOffscreen() const { return fCurrentDC != fAttachedDC; }
  win32::BOOL FlushGdi();
  win32::HDC GetDC() const { return fCurrentDC; }
  win32::HDC GetAttachedDC() const { return fAttachedDC; }
  sLONG GetBeginDepth() const { return fBeginDepth; }
  uLONG GetPainterId() const { return fPainterId; }

  // ---- What the kinds replace.
  virtual void BeginOffscreen(VFrame* frame) { (void)frame; }
  virtual void EndOffscreenRegion(VRegion* region, bool keep) { (void)region, (void)keep; }
  virtual void EndOffscreenRect(const VRect* rect, bool keep) { (void)rect, (void)keep; }
  virtual void EndOffscreen(bool keep) { (void)keep; }
  virtual void Reset();
  virtual void AbandonOffscreen() {}
  virtual bool IsRecordingPicture() const { return false; }
  virtual bool IsPrinting() const { return false; }
  virtual sLONG GetBufferWidth() const { return 0; }
  virtual sLONG GetBufferHeight() const { return 0; }

  // ---- Look.
  sWORD GetLook() const { return fLookKind; }
  sWORD SetLook(sWORD kind);
  // The handler of the current kind in the process's table (looked up at each use: the table
  // is made again at each start of the graphics).
  VLookHandler* GetLookHandler() const;
  win32::COLORREF GetLookColor(uLONG index) const;

  // ---- Colours: by index through the look, by value, by components.
  void SetLineColor(uLONG index) { SetLineRGB(GetLookColor(index)); }
  void SetLineRGB(win32::COLORREF c);
  void SetLineRGB3(uBYTE r, uBYTE g, uBYTE b) { SetLineRGB(win32::RGB(r, g, b)); }
  void SetFillColor(uLONG index) { SetFillRGB(GetLookColor(index)); }
  void SetFillRGB(win32::COLORREF c);
  void SetFillRGB3(uBYTE r, uBYTE g, uBYTE b) { SetFillRGB(win32::RGB(r, g, b)); }
  void SetBackColor(uLONG index) { SetBackRGB(GetLookColor(index)); }
  void SetBackRGB(win32::COLORREF c);
  void SetBackRGB3(uBYTE r, uBYTE g, uBYTE b) { SetBackRGB(win32::RGB(r, g, b)); }
  void SetTextColor(uLONG index) { SetTextRGB(GetLookColor(index)); }
  void SetTextRGB(win32::COLORREF c);
  void SetTextRGB3(uBYTE r, uBYTE g, uBYTE b) { SetTextRGB(win32::RGB(r, g, b)); }
  void SetCopyForeColor(uLONG index) { SetCopyForeRGB(GetLookColor(index)); }
  void SetCopyForeRGB(win32::COLORREF c) { fCopyForeColor = PaletteFlagged(c); }
  void SetCopyForeRGB3(uBYTE r, uBYTE g, uBYTE b) { SetCopyForeRGB(win32::RGB(r, g, b)); }
  void SetCopyBackColor(uLONG index) { SetCopyBackRGB(GetLookColor(index)); }
  void SetCopyBackRGB(win32::COLORREF c) { fCopyBackColor = PaletteFlagged(c); }
  void SetCopyBackRGB3(uBYTE r, uBYTE g, uBYTE b) { SetCopyBackRGB(win32::RGB(r, g, b)); }
  void SetSpareColor(uLONG index) { SetSpareRGB(GetLookColor(index)); }
  void SetSpareRGB(win32::COLORREF c) { fSpareColor = PaletteFlagged(c); }
  void SetSpareRGB3(uBYTE r, uBYTE g, uBYTE b) { SetSpareRGB(win32::RGB(r, g, b)); }
  win32::COLORREF GetLineRGB() const { return fLineColor; }
  win32::COLORREF GetFillRGB() const { return fFillColor; }
  win32::COLORREF GetBackRGB() const { return fBackColor; }
  win32::COLORREF GetTextRGB() const { return fTextColor; }
  win32::COLORREF GetCopyForeRGB() const { return fCopyForeColor; }
  win32::COLORREF GetCopyBackRGB() const { return fCopyBackColor; }
  win32::COLORREF GetSpareRGB() const { return fSpareColor; }
  void GetLineComponents(uBYTE& r, uBYTE& g, uBYTE& b) const { Components(fLineColor, r, g, b); }
  void GetFillComponents(uBYTE& r, uBYTE& g, uBYTE& b) const { Components(fFillColor, r, g, b); }
  void GetBackComponents(uBYTE& r, uBYTE& g, uBYTE& b) const { Components(fBackColor, r, g, b); }
  void GetTextComponents(uBYTE& r, uBYTE& g, uBYTE& b) const { Components(fTextColor, r, g, b); }

  // ---- Patterns, line and modes.
  static void GetStandardPattern(sLONG index, uBYTE* bytes);
  void SetLinePattern(sLONG index);
  void SetFillPattern(sLONG index);
  void SetLinePatternBits(const uBYTE* bytes);
  void SetFillPatternBits(const uBYTE* bytes);
  void GetLinePatternBits(uBYTE* bytes) const;
  void GetFillPatternBits(uBYTE* bytes) const;
  void SetLineWidth(double width);
  double GetLineWidth() const { return fLineWidth; }
  void SetLineDash(uBYTE index);
  uBYTE GetLineDash() const { return fLineDash; }
  sWORD SetDrawingMode(sWORD mode);
  sWORD GetDrawingMode() const { return fDrawingMode; }
  sWORD SetTextMode(sWORD mode);
  sWORD GetTextMode() const { return fTextMode; }
  void PushUserFlag(uBYTE value);
  uBYTE PopUserFlag();
  uBYTE GetUserFlag() const { return fUserFlag; }
  uBYTE SetCopyAlpha(uBYTE alpha);
  uBYTE GetCopyAlpha() const { return fCopyAlpha; }
  void SetExtraValueA(double v) { if (v != fExtraA) fExtraA = v; }
  void SetExtraValueB(double v) { if (v != fExtraB) fExtraB = v; }
  void ClearExtraValues() { fExtraA = fExtraB = 0; }
  bool IsPatternDrawnSolid() const { return fPatternDrawnSolid; }
  void SetRightToLeftReading(bool on) { fRightToLeft = on; }

  // ---- Font state.
  void SetFontName(const VString& name);
  void CopyFontName(VString& out) const { out.AssignValue(fFontName); }
  void SetFontSize(double size, bool inPixels);
  double GetFontSize() const { return fFontSize; }
  bool IsSizeInPixels() const { return fSizeInPixels; }
  void SetFontFace(uBYTE face);
  void GetFontFace(uBYTE& face) const { face = fFontFace; }
  void ClearFontFace();
  void SetBold(bool on) { SetFaceBit(1, on); }
  void SetItalic(bool on) { SetFaceBit(2, on); }
  void SetUnderline(bool on) { SetFaceBit(4, on); }
  void SetOutline(bool on) { SetFaceBit(8, on); }
  void SetShadow(bool on) { SetFaceBit(16, on); }
  void SetCondense(bool on) { SetFaceBit(32, on); }
  void SetExtend(bool on) { SetFaceBit(64, on); }
  bool IsBold() const { return fFontFace & 1; }
  bool IsItalic() const { return fFontFace & 2; }
  bool IsUnderline() const { return fFontFace & 4; }
  bool IsOutline() const { return fFontFace & 8; }
  bool IsShadow() const { return fFontFace & 16; }
  bool IsCondense() const { return fFontFace & 32; }
  bool IsExtend() const { return fFontFace & 64; }
  void SetTextAngle(float degrees);
  float GetTextAngle() const { return fTextAngle; }
  void InvalidateFont() { fFontDirty = 7; }
  void SetThemeFont(uLONG fontKind);
  virtual void SaveTextSettings() {}
  virtual void RestoreTextSettings() {}
  uWORD GetFontDirty() const { return fFontDirty; }

  // ---- Objects (each use is paired with its release within one drawing).
  win32::HPEN NewLinePen();
  win32::HBRUSH NewPatternBrush(const uBYTE* pattern, win32::COLORREF colour);
  void ApplyColorMode(sWORD kind);
  void UsePen(bool withNullBrush);
  void ReleasePen(bool withNullBrush);
  void UseFillBrush(bool withNullPen);
  void ReleaseFillBrush(bool withNullPen);
  void UseBackBrush();
  void ReleaseBackBrush();
  void ReadLastError();
  uLONG GetLastErrorRead() const { return fLastError; }

  static void SetGlobalFlagA(bool on);
  static bool GetGlobalFlagA();
  static void SetGlobalFlagB(bool on);
  static bool GetGlobalFlagB();
  static bool IsGlobalFlagC() { return false; }
  // The colours of the process's palette when devices have one (0 until the first attach, -1
  // for true colour).
  static sLONG GetPaletteSize();

  // ---- Origin, scale, zoom and clipping.
  void PushOrigin(sLONG dx, sLONG dy);
  void PopOrigin();
  void PushScale(double fx, double fy);
  void PopScale();
  void GetScaleFactors(double& x, double& y) const {
    x = fScaleX;
    y = fScaleY;
  }
  bool SetDeviceZoom(double zx, double zy);
  bool IsZoomOn() const { return fZoomOn; }
  void GetDeviceZoom(double& x, double& y) const {
    x = fZoomX;
    y = fZoomY;
  }
  bool IsScaleOn() const { return fScaleOn; }
  void GetOrigin(sLONG& x, sLONG& y) const {
    x = fOriginX;
    y = fOriginY;
  }
  void GetOffscreenOrigin(sLONG& x, sLONG& y) const;
  void GetWindowOrigin(sLONG& x, sLONG& y) const;
  void ToDeviceRect(VRect& rect) const;
  // A painter point on the device.
  win32::POINT MapPoint(sLONG x, sLONG y) const;
  void SaveClip(bool exclude);
  void RestoreClip();
  sLONG CountSavedClips() const { return sLONG(fClipStack.size()); }
  void SetClipToFrame(VFrame* frame, const VRect* rect, bool intersect);
  void SetClipToFrameRegion(VFrame* frame, VRegion& region, bool intersect);
  void SetClipRect(const VRect& rect, bool intersect);
  void SetClipRegion(VRegion& region, bool intersect);
  void SetClipRectDevice(const VRect& rect, bool intersect);
  void SetClipRegionDevice(VRegion& region, bool intersect);
  void SelectClipRegion(VRegion& region);
  void GetClipRegion(VRegion& out) const;
  bool IsRectVisible(const VRect& rect) const;
  bool IsDeviceRectVisible(const VRect& rect) const;
  bool IsRegionVisible(VRegion& region) const;
  bool IsFrameRectVisible(VFrame* frame, const VRect* rect) const;

  // ---- Lines and shapes.
  void DrawLine(sLONG x1, sLONG y1, sLONG x2, sLONG y2);
  void DrawLineBy(sLONG x, sLONG y, sLONG dx, sLONG dy);
  void DrawTwoLines(sLONG x1, sLONG y1, sLONG x2, sLONG y2, sLONG x3, sLONG y3);
  void DrawTwoLinesBy(sLONG x, sLONG y, sLONG dx1, sLONG dy1, sLONG dx2, sLONG dy2);
  // From (x, y) by the offsets in pairs; the pair (0, 0) ends the list (the first segment is
  // always drawn).
  void DrawLinesBy(sLONG x, sLONG y, std::initializer_list<sLONG> offsets);
  void DrawLineShape(const VLine& line);
  void StrokeLine(sLONG x1, sLONG y1, sLONG x2, sLONG y2);

  void FillRect(sLONG x, sLONG y, sLONG w, sLONG h);
  void FrameRect(sLONG x, sLONG y, sLONG w, sLONG h);
  void PaintRect(sLONG x, sLONG y, sLONG w, sLONG h);
  void EraseRect(sLONG x, sLONG y, sLONG w, sLONG h);
  void InvertRect(sLONG x, sLONG y, sLONG w, sLONG h);
  void InvertFrameRect(sLONG x, sLONG y, sLONG w, sLONG h);
  void FillRectObject(const VShape& r);
  void FrameRectObject(const VShape& r);
  void PaintRectObject(const VShape& r);
  void EraseRectObject(const VShape& r);
  void InvertRectObject(const VShape& r);
  void FillRectCheckered(const VShape& r);

  void FillRoundRect(const VRoundRect& r);
  void FrameRoundRect(const VRoundRect& r);
  void PaintRoundRect(const VRoundRect& r);
  void EraseRoundRect(const VRoundRect& r);

  void FillOval(sLONG x, sLONG y, sLONG w, sLONG h);
  void FrameOval(sLONG x, sLONG y, sLONG w, sLONG h);
  void FillOvalObject(const VShape& r);
  void FrameOvalObject(const VShape& r);
  void PaintOvalObject(const VShape& r);
  void EraseOvalObject(const VShape& r);

  void FillPolygon(VPolygon& p);
  void FramePolygon(VPolygon& p);
  void PaintPolygon(VPolygon& p);
  void ErasePolygon(VPolygon& p);
  void InvertPolygon(VPolygon& p);

  void FillRegion(VRegion& r);
  void FrameRegion(VRegion& r);
  void EraseRegion(VRegion& r);
  void InvertRegion(VRegion& r);
  void InvertFrameRegion(VRegion& r);

  void SetPixel(sLONG x, sLONG y, win32::COLORREF colour);
  win32::COLORREF GetPixel(sLONG x, sLONG y) const;
  void FloodFill(sLONG x, sLONG y, win32::COLORREF colour);
  sLONG DrawThemeFrame(uLONG part, sLONG state, sLONG x, sLONG y, sLONG w, sLONG h, const VString* title,
                       VObject* extra);
  virtual void ScrollRect(const VRect&, sLONG, sLONG) {}

  // ---- Text.
  void UpdateFont(uWORD what, double factor);
  void PrepareText(double factor);
  sWORD GetFontAscent();
  sWORD GetFontDescent();
  sWORD GetFontLeading();
  sWORD GetLineHeight();
  bool IsSymbolFont();
  bool IsTextRotated() const { return fTextAngle != 0; }
  bool IsTextRotated90() const { return fTextAngle == 90; }
  bool IsTextRotatedMinus90() const { return fTextAngle == -90; }
  bool IsTextRotated180() const { return fTextAngle == 180; }
  bool IsTextUpright() const { return fTextAngle == 0 || fTextAngle == 180; }
  float MeasureText(const void* characters, sLONG count, sLONG charSet, double factor);
  float GetStringWidth(const VString& s);
  float GetCharacterWidth(UniChar c, sLONG charSet);
  float GetCharWidth(UniChar c, double factor);
  void MeasureTextBlock(const VString& s, sLONG& width, sLONG& height, bool keepWidth);
  void SetTextPosition(double x, double y, bool reset);
  void GetTextPosition(double& x, double& y) const;
  void MoveTextBy(double dx, double dy);
  void MoveTextByX(float dx);
  void SaveTextState();
  void RestoreTextState();
  float GetTextFraction() const { return fTextFraction; }
  void DrawTextRun(const void* characters, sLONG count, sLONG charSet, double factor);
  void DrawVString(const VString& s);
  // The font height of the device font last made (negative: the character height in pixels).
  sLONG GetLastFontHeight() const { return fLastFontHeight; }

  // ---- Text boxes.
  void DrawTextBox(const VString& s, sWORD horizontal, sWORD vertical, const VRect& rect, bool wrap);
  void DrawStringInRect(const VString& s, sWORD horizontal, sWORD vertical, sLONG x, sLONG y, sLONG w, sLONG h,
                        bool truncate);
  void DrawStringInRectObject(const VString& s, sWORD horizontal, sWORD vertical, const VShape& rect,
                              bool truncate);

  // VFontBuffer::Measurer.
  void UpdateFontHandle(double factor) override { UpdateFont(2, factor); }

  // Mac bit and pixel maps as Windows bitmaps (the caller owns them); nothing is read past the
  // bytes the maps give. Null for an indexed map of several components or an empty one.
  win32::HBITMAP MonoBitmapFromMacBitMap(const VMacBitMap& map);
  win32::HBITMAP DibFromMacPixMap(const VMacPixMap& map);
  win32::HBITMAP CopyBitmap(win32::HBITMAP bitmap);
  static win32::BOOL BitBltDevice(win32::HDC destination, int x, int y, int width, int height, win32::HDC source,
                                  int sx, int sy, uint32_t rop);
  // Renditions: 0 normal (mask and colours), 1 the one-bit form in look colour 21, 2 the same
  // over a copy one pixel right and down, 3 the one-bit form's place cleared only.
  void DrawIcon(VIcon& icon, sWORD mode);
  void DrawIconShaded(VIcon& icon) { DrawIcon(icon, 1); }
  void DrawIconEmbossed(VIcon& icon) { DrawIcon(icon, 2); }
  void DrawIconSilhouette(VIcon& icon) { DrawIcon(icon, 3); }
  // The source's area without its white pixels; 1.
  sLONG TransparentCopy(win32::HDC destination, sLONG x, sLONG y, sLONG width, sLONG height, win32::HDC source,
                        sLONG sx, sLONG sy);
  // Nothing without the system's blending entry; 1.
  sLONG AlphaCopy(win32::HDC destination, sLONG x, sLONG y, sLONG width, sLONG height, win32::HDC source, sLONG sx,
                  sLONG sy, sLONG sw, sLONG sh, win32::BLENDFUNCTION blend);
  // alpha parts of A over the rest of B, channel by channel; A itself over white when asked.
  static win32::COLORREF BlendColors(win32::COLORREF a, win32::COLORREF b, uBYTE alpha, bool keepOnWhite);
  // Where the picture's image goes by its draw mode, and its frame, in device pixels.
  void GetPictureRects(const VPicture& picture, win32::RECT& image, win32::RECT& frame, double factor) const;
  // A picture container of the host (the compatibility layer's oldbox::VPictureContainer) drawn
  // into the painter's device in the shape's bounds moved by the origin, neither scaled nor
  // zoomed, in the scale mode; told for this drawing whether the device prints.
  template <class Container>
  void DrawObjectInRect(Container& container, const VShape& shape, sWORD mode) {
    VRect rect(shape);
    rect.SetOrigin(sLONG(int64_t(rect.GetLeft()) + fOriginX), sLONG(int64_t(rect.GetTop()) + fOriginY));
    container.SetScaleMode(mode);
    container.SetDevicePrinter(IsPrinting());
    container.DrawInPort(fCurrentDC, rect);
    container.SetDevicePrinter(false);
  }
  // A host picture (kind 109) is drawn by the host in the picture's bounds, clipped to them; a
  // QuickDraw picture plays the metafile cached in it, made from its pixels or by the host.
  void DrawPicture(VPicture& picture, double factor);
  void CopyBitsToPainter(const VShape& source, VPainter& destination, const VShape& target, sWORD mode);
  // The source's pixels onto a frame's window through its port, clipped to what of the frame is
  // visible; target in the frame's coordinates. The port's clip is left as it was.
  void CopyBitsToFrame(const VShape& source, VFrame& frame, const VShape& target, sWORD mode);
  void FillRectTranslucent(sLONG x, sLONG y, sLONG width, sLONG height, uBYTE alpha, uLONG colorIndex);
  void FillRectTranslucentObject(const VShape& rect, uBYTE alpha, uLONG colorIndex);

 protected:
  void DrawHostPicture(VPicture& picture, double factor);
  // The copy of both: rectangles already moved to the device.
  void CopyBitsTo(win32::HDC to, const VShape& source, sLONG dx, sLONG dy, const VShape& target, sWORD mode);
  win32::COLORREF PaletteFlagged(win32::COLORREF c) const;
  static void Components(win32::COLORREF c, uBYTE& r, uBYTE& g, uBYTE& b) {
    r = win32::GetRValue(c), g = win32::GetGValue(c), b = win32::GetBValue(c);
  }
  void SetFaceBit(uBYTE bit, bool on);
  void MarkObjectsDirty() { fPenDirty = fFillBrushDirty = fBackBrushDirty = true; }
  void ResetDrawingState();
  void ReadPaletteInformation();
  void GiveBackIconDC();
  // Selects the painter's pen or fill brush, made again when dirty; what it replaced goes on the
  // stack.
  void SelectOwn(win32::HGDIOBJ& object, bool& dirty, bool isPen, std::vector<win32::HGDIOBJ>& stack);
  void SelectStock(int stock);
  // Selects back the top of the stack, and with alsoObject the top of the object stack.
  void SelectBack(std::vector<win32::HGDIOBJ>& stack, bool alsoObject);
  // Draws with the objects of a family selected: 0 fill, 1 frame, 2 paint, 3 erase.
  template <class Draw>
  void DrawInFamily(int family, Draw draw) {
    switch (family) {
      case 0: UseFillBrush(true); break;
      case 1: UsePen(true); break;
      case 2: UseFillBrush(false), UsePen(false); break;
      default: UseBackBrush();
    }
    if (fCurrentDC) draw(fCurrentDC);
    switch (family) {
      case 0: ReleaseFillBrush(true); break;
      case 1: ReleasePen(true); break;
      case 2: ReleasePen(false), ReleaseFillBrush(false); break;
      default: ReleaseBackBrush();
    }
  }
  // Deletes the font when this painter made it.
  void ForgetOwnFont(win32::HFONT font);
  void SelectAndForget(win32::HGDIOBJ object);
  // A shape's device edges; withFill adds the pixel a pen-less fill leaves out.
  win32::RECT MapShape(sLONG left, sLONG top, sLONG w, sLONG h, bool withFill) const;
  // A rectangle as the clip and visibility calls map it.
  win32::RECT MapClipRect(const VRect& r) const;
  // A frame's rectangle (its bounds without one) in device pixels.
  win32::RECT FrameDeviceRect(VFrame* frame, const VRect* rect, bool applyScroll) const;
  // The region scaled and placed as a fill maps it; the caller deletes it.
  win32::HRGN MappedRegionCopy(VRegion& r) const;
  // The pen position moved by dx with the fraction of a pixel carried.
  void CarryTextX(double dx);
  void DrawPolygon(VPolygon& p, int how);
  void DrawRoundRect(const VRoundRect& r, int family);
  void DrawOval(sLONG x, sLONG y, sLONG w, sLONG h, int family);
  double FactorX() const;
  double FactorY() const;
  // The string's characters as UTF-16 (Mac and ANSI converted).
  static std::vector<UniChar> CharactersOf(const VString& s);
  static std::vector<UniChar> ToUnits(const void* characters, sLONG count, sLONG charSet);

  // State, in the order the device and the drawing use it.
  sLONG fBeginDepth = 0;
  bool fStateSaved = false;
  uLONG fPainterId = 0;
  win32::HDC fCurrentDC = nullptr;
  win32::HDC fAttachedDC = nullptr;
  sWORD fLookKind = -3;
  std::vector<intptr_t> fObjectStack;
  std::vector<win32::HGDIOBJ> fBrushStack;
  std::vector<win32::HGDIOBJ> fPenStack;
  VByteStack fUserFlagStack;
  VLongStack fOriginStack;
  std::vector<win32::HRGN> fClipStack;
  VRealStack fTextStateStack;
  bool fSizeInPixels = false;
  VRealStack fScaleStack;
  uBYTE fLineDash = 0;
  bool fManageState = true;
  double fLineWidth = 1.0;
  win32::COLORREF fLineColor = 0;
  uBYTE fLinePattern[8] = {};
  bool fPatternDrawnSolid = false;
  uBYTE fFillPattern[8] = {};
  win32::COLORREF fFillColor = 0, fBackColor = 0, fTextColor = 0;
  win32::COLORREF fCopyForeColor = 0, fCopyBackColor = 0xFFFFFF;
  sWORD fDrawingMode = 0, fTextMode = 0;
  VStr<80> fFontName;
  bool fTrueType = false;
  uBYTE fFontFace = 0;
  double fFontSize = -1.0;
  VFontBuffer* fFontBuffer = nullptr;
  uWORD fFontDirty = 7;
  double fTextX = 0, fTextExtraX = 0, fTextY = 0;
  float fTextAngle = 0;
  uBYTE fUserFlag = 0;
  bool fScaleOn = false;
  double fScaleX = 1.0, fScaleY = 1.0;
  sLONG fOriginX = 0, fOriginY = 0;
  bool fZoomOn = false;
  double fZoomX = 1.0, fZoomY = 1.0;
  bool fPenDirty = true, fFillBrushDirty = true, fBackBrushDirty = true;
  win32::HBRUSH fFrameBrush = nullptr;
  uBYTE fFrameBrushPattern[8] = {};
  win32::COLORREF fFrameBrushColor = 0xFFFFFFFF;
  win32::HBRUSH fBackBrush = nullptr;
  sWORD fColorMode = 0;
  win32::UINT fSavedTextAlign = 0;
  float fTextFraction = 0;
  win32::HDC fIconDC = nullptr;
  win32::HPALETTE fIconDCPalette = nullptr;
  win32::HGDIOBJ fSavedBrush = nullptr, fSavedPen = nullptr, fSavedFont = nullptr;
  win32::COLORREF fSavedTextColor = 0, fSavedBackColor = 0;
  win32::HBRUSH fFillBrush = nullptr;
  win32::HPEN fPen = nullptr;
  win32::POINT fSavedViewportOrigin;
  uBYTE fCopyAlpha = 255;
  bool fRightToLeft = false;
  win32::COLORREF fSpareColor = 0xFFFFFF;
  double fExtraA = 0, fExtraB = 0;
  uLONG fLastError = 0;
  sLONG fLastFontHeight = 0;
  // The fonts this painter made that may still be selected into a device context.
  std::vector<win32::HFONT> fOwnFonts;
};

}  // namespace oldbox
