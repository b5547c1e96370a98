#pragma once
// The looks of the legacy toolbox: for each, which colour a colour index stands for, which font a
// font kind stands for, how large a standard element is, and how a standard control part draws.
// One handler per look kind lives from the graphics' start to their stop, shared by every
// painter and view.
#include <map>
#include <memory>
#include <string>

#include "legacy/toolbox/core/VObject.h"
#include "legacy/toolbox/graphics/VXPTheme.h"
#include "platform/win32/gdi/Gdi.h"

namespace oldbox {

class VIcon;
class VPainter;
class VString;

// The icons a look draws its parts with, made from their colour icon resources on first use
// and kept for the handler's life (a missing resource gives an empty icon, which draws nothing).
class VLookIcons {
 public:
  VLookIcons();
  ~VLookIcons();
  VLookIcons(const VLookIcons&) = delete;
  VLookIcons& operator=(const VLookIcons&) = delete;
  VIcon& Get(const char* name);

 private:
  std::map<std::string, std::unique_ptr<VIcon>> fIcons;
};

class VLookHandler : public VObject {
 public:
  // True when the look drew the part; false asks the caller for its own substitute (what every
  // look answers until it draws the standard control parts).
  virtual bool DrawPart(VPainter* painter, uLONG part, sLONG state, sLONG x, sLONG y, sLONG width, sLONG height,
                        const VString* title, VObject* extra);
  // A colour value (red in the low byte); the look's fallback for an index it does not list.
  virtual win32::COLORREF GetColor(uLONG index) = 0;
  // False (outputs untouched) when the kind has no font.
  virtual bool GetSystemFont(win32::HDC dc, uLONG kind, VString& name, sWORD& points, uBYTE& bold,
                             uBYTE& italic) = 0;
  // Pixels, or 0/1 for flags; 0 for a kind not listed.
  virtual sLONG GetMetric(uLONG kind) = 0;

  // The colours 0 to 16, the same in every look; false above.
  static bool GetFixedColor(uLONG index, win32::COLORREF& out);

 protected:
  VLookIcons fIcons;
};

// The Macintosh, printing and Cop looks share one table of fonts.
class VFixedFontLookHandler : public VLookHandler {
 public:
  bool GetSystemFont(win32::HDC dc, uLONG kind, VString& name, sWORD& points, uBYTE& bold,
                     uBYTE& italic) override;
};

class VMacLookHandler : public VFixedFontLookHandler {
 public:
  win32::COLORREF GetColor(uLONG index) override;
  sLONG GetMetric(uLONG kind) override;
  // Every part kind.
  bool DrawPart(VPainter* painter, uLONG part, sLONG state, sLONG x, sLONG y, sLONG width, sLONG height,
                const VString* title, VObject* extra) override;
};

class VPrintLookHandler : public VFixedFontLookHandler {
 public:
  win32::COLORREF GetColor(uLONG index) override;
  sLONG GetMetric(uLONG kind) override;
  // Every part kind.
  bool DrawPart(VPainter* painter, uLONG part, sLONG state, sLONG x, sLONG y, sLONG width, sLONG height,
                const VString* title, VObject* extra) override;
};

class VCopLookHandler : public VFixedFontLookHandler {
 public:
  win32::COLORREF GetColor(uLONG index) override;
  sLONG GetMetric(uLONG kind) override;
  // Every part kind.
  bool DrawPart(VPainter* painter, uLONG part, sLONG state, sLONG x, sLONG y, sLONG width, sLONG height,
                const VString* title, VObject* extra) override;
};

// The classic Windows look: the system's colours and fonts. It draws every part kind.
class VWinLookHandler : public VLookHandler {
 public:
  win32::COLORREF GetColor(uLONG index) override;
  bool GetSystemFont(win32::HDC dc, uLONG kind, VString& name, sWORD& points, uBYTE& bold,
                     uBYTE& italic) override;
  sLONG GetMetric(uLONG kind) override;
  bool DrawPart(VPainter* painter, uLONG part, sLONG state, sLONG x, sLONG y, sLONG width, sLONG height,
                const VString* title, VObject* extra) override;
};

// The visual-style look: the classic colours and fonts, its own metrics while the application
// is themed.
class VXPLookHandler : public VWinLookHandler {
 public:
  sLONG GetMetric(uLONG kind) override;
  // Through the theme while the application is themed, else as the classic look.
  bool DrawPart(VPainter* painter, uLONG part, sLONG state, sLONG x, sLONG y, sLONG width, sLONG height,
                const VString* title, VObject* extra) override;
  CXPTheme& GetTheme() { return fTheme; }

 private:
  CXPTheme fTheme;
  // The tree's disclosure glyph, measured once for the handler's life.
  sWORD fGlyphWidth = -1, fGlyphHeight = -1;
};

// The process's handlers, made by the graphics' start and freed by their stop.
void CreateLookHandlers();
void DeleteLookHandlers();
// Entry 0 to 7 of the table (null for 0, or outside the graphics' life, or another kind).
VLookHandler* GetLookHandlerEntry(sLONG kind);
// A view's look: kinds 1 to 7 their entry, any other kind entry 6.
VLookHandler* GetLookHandlerForKind(sLONG kind);

}  // namespace oldbox
