// The legacy sampler: a test plug-in whose area ("%LegacySampler") draws the page its area
// object names ("painters", or "looks": the control parts in every look) through the legacy
// painters, until the program's own legacy editors draw through them. The "grid" page is a
// legacy window in the area (SamplerAreaWindow.h) holding a cell view; a click on the "window"
// page opens a window of its own whose area is a legacy window with a list, a check list and
// two frames that trade dragged text. The "controls" page is a legacy window of controls in
// the area. "LegacySampler Page state" tells what such a page shows,
// the last one closed or the one open. A form's update draws the page into the area's offscreen through a screen painter; a
// click prints it through a legacy print session, two pages, to "<page>.pdf" in the folder set
// by "LegacySampler Output"; a document that cannot be printed is reported to the method set by
// "LegacySampler On error" with the folder named. Its second area command ("%LegacyView") takes
// the form's area parameters and hands them to the toolbox's host of plug-in views, which makes
// the view registered under the area variable's name (the editor page's note). The plug-in
// carries its own legacy toolbox, started on its host's entry point.
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "legacy/toolbox/docking/VPlugInAreaHost.h"
#include "legacy/toolbox/engine/VLegacyToolbox.h"
#include "legacy/toolbox/graphics/VControlParts.h"
#include "legacy/toolbox/graphics/VGraphics.h"
#include "legacy/toolbox/graphics/VImageData.h"
#include "legacy/toolbox/graphics/VLookHandler.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/graphics/VQuickTimeCodecs.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "legacy/toolbox/printing/VPrintSession.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/system/VQuickTimeBridge.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/win32/Winspool.h"
#include "platform/winlook/XWinSystem.h"
#include "plugins/legacysampler/SamplerPages.h"
#include "plugins/sdk/QzPluginInterface.h"

using namespace oldbox;

namespace {

QzHostCallbackProc gHost = nullptr;
bool gStarted = false;
// The visual-style look on any system, themed and not: made on first use and gone with the
// toolbox, whose icons it holds.
std::unique_ptr<VXPLookHandler> gVisualStyle;
std::string gOutputFolder;
std::string gErrorMethod;
std::string gLastPrinted;
// Each area's page, by the number the area keeps in its slot.
std::map<uintptr_t, std::string> gPages;
// The pages that are legacy windows, by area.
std::map<uintptr_t, std::unique_ptr<legacysampler::SamplerAreaWindow>> gWindows;
std::string gLastState;
uintptr_t gNextArea = 0;
// While the "window" page's window opens: its area is that page's legacy window.
bool gOpeningWindowPage = false;

legacysampler::SamplerAreaWindow* WindowOf(uintptr_t area) {
  const auto it = gWindows.find(area);
  return it == gWindows.end() ? nullptr : it->second.get();
}

// A text result (UTF-8, characters of the basic plane) in its malloc'ed area.
void SetTextResult(QzUniText* out, const std::string& text) {
  std::free(out->units);
  *out = QzUniText{};
  if (text.empty()) return;
  out->units = static_cast<uint16_t*>(std::malloc(text.size() * 2));
  if (!out->units) return;
  size_t n = 0;
  for (size_t i = 0; i < text.size();) {
    const uint8_t b = uint8_t(text[i]);
    const size_t more = b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    uint32_t c = more == 2 ? (b & 0x0F) : more == 1 ? (b & 0x1F) : b;
    for (size_t k = 1; k <= more && i + k < text.size(); ++k) c = c << 6 | (uint8_t(text[i + k]) & 0x3F);
    out->units[n++] = uint16_t(c);
    i += more + 1;
  }
  out->length = int32_t(n);
  out->capacity = out->length;
}

uintptr_t AreaOf(const QzAreaEventBlock& block) {
  return block.areaSlot ? reinterpret_cast<uintptr_t>(*block.areaSlot) : 0;
}

struct UniText : VStr<255> {
  explicit UniText(const char16_t* text) { SetUniCString(reinterpret_cast<const UniChar*>(text)); }
};

std::string Utf8Of(const QzUniText& text) {
  std::string out;
  for (int32_t i = 0; i < text.length && text.units; ++i) {
    const uint32_t c = text.units[i];
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | c >> 6);
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xE0 | c >> 12);
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The project method named, with one text (Mac characters; the messages are plain ASCII).
void CallMethod(const std::string& name, const std::string& text) {
  if (!gHost || name.empty()) return;
  QzHostCallBlock block{};
  const size_t n = std::min<size_t>(name.size(), 247);
  block.name[0] = uint8_t(n);
  std::memcpy(block.name + 1, name.data(), n);
  gHost(-117, &block);
  if (block.error != 0 || block.long1 <= 0) return;
  QzHostCallBlock call{};
  call.long1 = block.long1;
  const size_t length = std::min<size_t>(text.size(), 255);
  call.variableArea[0] = 0;
  call.variableArea[1] = uint8_t(length);
  std::memcpy(call.variableArea + 2, text.data(), length);
  call.itemCount = 1;
  call.long2 = 1;
  gHost(-118, &call);
}

// The "painters" page: the looks' colours, patterns, a dotted pen, ovals, a wide line and text,
// a text box too narrow for its text, in width x height painter units.
void DrawPainters(VPainter& p, sLONG width, sLONG height, sLONG page) {
  p.SetBackRGB(win32::RGB(255, 255, 255));
  p.EraseRect(0, 0, width, height);
  p.SetFillColor(10);
  p.FillRect(10, 10, 60, 30);
  p.SetFillRGB3(200, 0, 0);
  p.FillOval(80, 10, 60, 30);
  p.SetLineRGB3(0, 0, 160);
  p.FrameRect(150, 10, 60, 30);
  p.SetLineWidth(3);
  p.DrawLine(10, 50, 210, 50);
  p.SetLineWidth(1);
  p.SetLinePattern(2);
  p.DrawLine(10, 58, 210, 58);
  p.SetLinePattern(0);
  p.SetFillRGB3(0, 140, 0);
  p.SetFillPattern(3);
  p.FillRect(220, 10, 40, 50);
  p.SetFillPattern(0);
  p.SetTextRGB(win32::RGB(0, 0, 0));
  p.SetFontName(UniText(u"DejaVu Sans"));
  p.SetFontSize(12, false);
  p.SetTextPosition(10, 80, true);
  p.DrawVString(page == 1 ? UniText(u"Legacy painters") : UniText(u"Legacy painters, page 2"));
  p.DrawStringInRect(UniText(u"A text far too wide for its box"), 0, 0, 10, 90, 120, 18, true);
  (void)height;
}

// The "looks" page: the standard control parts in their states, one row per look (Macintosh,
// classic Windows, Cop, the visual-style look themed and not, printing), then a picture drawn stretched and
// centred and an off-screen drawing made a QuickDraw picture.
struct LookPart {
  uLONG part;
  sLONG state;
  sLONG x, y, w, h;
  const char16_t* title;
};

constexpr LookPart kLookParts[] = {
    {kPartPushButton, kStateNormal, 64, 0, 50, 22, u"OK"},
    {kPartPushButton, kStateChecked, 118, 0, 50, 22, u"OK"},
    {kPartPushButton, kStateDisabled, 172, 0, 50, 22, u"OK"},
    {kPartToolButton, kStateHot, 226, 0, 22, 22, nullptr},
    {kPartEditField, kStateNormal, 252, 0, 90, 22, u"Field"},
    {kPartComboBox2, kStateNormal, 346, 0, 100, 22, u"Combo"},
    {kPartMenuItem, kStatePushed, 450, 0, 70, 20, u"Item"},
    {kPartMenuItem, kStateDisabled, 524, 0, 70, 20, u"Item"},
    {kPartCheckBox, kStateChecked, 64, 28, 70, 20, u"Check"},
    {kPartRadioButton, kStateDisabled, 136, 28, 70, 20, u"Radio"},
    {kPartArrowLeft, kStateNormal, 208, 30, 16, 16, nullptr},
    {kPartArrowRight, kStatePushed, 226, 30, 16, 16, nullptr},
    {kPartArrowUp, kStateDisabled, 244, 30, 16, 16, nullptr},
    {kPartArrowDown, kStateInactive, 262, 30, 16, 16, nullptr},
    {kPartScrollTrackH, kStateNormal, 282, 30, 80, 16, nullptr},
    {kPartScrollThumbH, kStateNormal, 300, 30, 30, 16, nullptr},
    {kPartHeader, kStateNormal, 366, 28, 70, 20, nullptr},
    {kPartDisclosure, kStateNormal, 440, 28, 20, 20, nullptr},
    {kPartGripper, kStateNormal, 464, 28, 8, 20, nullptr},
    {kPartEtchedFrame, kStateNormal, 476, 28, 40, 20, nullptr},
    {kPartDivider, kStateNormal, 520, 28, 30, 20, nullptr},
    {kPartSelection, kStateNormal, 554, 28, 40, 20, nullptr},
};

// Plain 10-point text, whatever font the parts before chose.
void LabelFont(VPainter& p) {
  p.SetFontName(UniText(u"DejaVu Sans"));
  p.SetFontSize(10, false);
  p.ClearFontFace();
  p.SetTextRGB(win32::RGB(0, 0, 0));
}

void DrawLooks(VPainter& p, sLONG width, sLONG height) {
  p.SetBackRGB(win32::RGB(255, 255, 255));
  p.EraseRect(0, 0, width, height);
  struct Row {
    sLONG look;
    const char16_t* name;
    int themed;  // -1 as the system has it
  } rows[] = {{1, u"Mac", -1},         {2, u"Classic", -1}, {4, u"Cop", -1},
              {6, u"Plain", 0},     {6, u"Themed", 1}, {7, u"Printing", -1}};
  VHeaderPartInfo ascending(1);
  if (!gVisualStyle) gVisualStyle = std::make_unique<VXPLookHandler>();
  sLONG y = 4;
  for (const Row& row : rows) {
    VLookHandler* look = row.themed >= 0 ? gVisualStyle.get() : GetLookHandlerEntry(row.look);
    if (!look) continue;
    std::unique_ptr<nexa::StWinLookProfile> profile;
    if (row.themed >= 0) profile = std::make_unique<nexa::StWinLookProfile>(row.themed == 1, nexa::kWindows7);
    p.SetLook(sWORD(row.look));
    LabelFont(p);
    p.DrawStringInRect(UniText(row.name), 0, 1, 4, y, 58, 22, true);
    for (const LookPart& part : kLookParts) {
      const UniText title(part.title ? part.title : u"");
      look->DrawPart(&p, part.part, part.state, part.x, y + part.y, part.w, part.h, part.title ? &title : nullptr,
                     part.part == kPartHeader ? &ascending : nullptr);
    }
    y += 54;
  }
  p.SetLook(6);
  // A recorded picture (an oval in a frame), stretched and centred; and the same drawing made off
  // screen, turned into a QuickDraw picture and back into pixels by the writer's own layout.
  VPictureRecorder recorder(nullptr, 0, 0, 40, 20, false);
  recorder.SetFillRGB3(0, 120, 200);
  recorder.FillOval(0, 0, 40, 20);
  recorder.SetLineRGB3(0, 0, 0);
  recorder.FrameRect(0, 0, 40, 20);
  std::unique_ptr<VPicture> picture(recorder.CloseAsPicture());
  if (picture) {
    picture->SetOrigin(64, y);
    picture->SetSize(120, 30);
    picture->SetDrawMode(5);
    p.DrawPicture(*picture, 1.0);
    picture->SetOrigin(190, y);
    picture->SetSize(40, 40);
    picture->SetDrawMode(6);
    p.DrawPicture(*picture, 1.0);
  }
  // An off-screen drawing made a QuickDraw picture, drawn stretched; then that picture exported
  // to PNG and imported back through the picture codecs, drawn centred.
  VOffscreenPainter offscreen(40, 20, 32);
  offscreen.SetFillRGB3(255, 255, 255);
  offscreen.FillRect(0, 0, 40, 20);
  offscreen.SetFillRGB3(200, 60, 0);
  offscreen.FillOval(0, 0, 40, 20);
  offscreen.SetFillRGB3(0, 0, 0);
  offscreen.FillRect(18, 0, 4, 20);
  if (VPictData* drawn = offscreen.GetPictData()) {
    VPicture pict(drawn);
    pict.SetOrigin(240, y);
    pict.SetSize(80, 30);
    pict.SetDrawMode(5);
    p.DrawPicture(pict, 1.0);
    QTHandle qt = QTPictureFromHandle(static_cast<VHandle>(drawn->GetHandle()));
    QTHandle png = qt ? QTExportPictureToHandle(qt, MakeFourCharCode('P', 'N', 'G', 'f')) : nullptr;
    FreeQuickTimeHandle(qt);
    sLONG error = 0;
    QTHandle back = png ? QTImportPictureFromMemory(LockQuickTimeHandle(png), GetQuickTimeHandleSize(png),
                                                   MakeFourCharCode('P', 'N', 'G', 'f'), &error)
                        : nullptr;
    FreeQuickTimeHandle(png);
    if (VHandle handle = back ? HandleFromQTPicture(back, nullptr) : nullptr) {
      VPicture imported(new VPictData(handle, true));
      imported.SetOrigin(330, y);
      imported.SetSize(40, 40);
      imported.SetDrawMode(6);
      p.DrawPicture(imported, 1.0);
    }
  }
  LabelFont(p);
  p.DrawStringInRect(UniText(u"Pictures"), 0, 1, 4, y, 58, 22, true);
  (void)height;
}

// The "window" page before its window opens: what a click does.
void DrawWindowPrompt(VPainter& p, sLONG width, sLONG height) {
  p.SetBackRGB(win32::RGB(236, 242, 250));
  p.EraseRect(0, 0, width, height);
  p.SetLineRGB3(90, 110, 140);
  p.FrameRect(0, 0, width, height);
  LabelFont(p);
  p.DrawStringInRect(UniText(u"Click to open the legacy window"), 1, 1, 0, 0, width, height, true);
}

// The "window" page's window, until the user closes it.
void OpenWindowPage() {
  if (!gHost || gOpeningWindowPage) return;
  QzHostCallBlock block{};
  static constexpr char kAreaCommand[] = "LegacySampler", kTitle[] = "Legacy window";
  block.name[0] = uint8_t(sizeof kAreaCommand - 1);
  std::memcpy(block.name + 1, kAreaCommand, sizeof kAreaCommand - 1);
  block.variableArea[0] = uint8_t(sizeof kTitle - 1);
  std::memcpy(block.variableArea + 1, kTitle, sizeof kTitle - 1);
  block.long1 = 80;
  block.long2 = 80;
  block.long3 = 80 + 400;
  block.long4 = 80 + 300;
  block.param1 = 400;
  block.param2 = 300;
  gOpeningWindowPage = true;
  gHost(-QZ_HOST_AREA_SESSION, &block);
  gOpeningWindowPage = false;
}

void DrawArea(uintptr_t area, const QzAreaOffscreen* offscreen) {
  if (!gStarted || !offscreen || !offscreen->pixels || offscreen->width <= 0 || offscreen->height <= 0) return;
  const auto page = gPages.find(area);
  if (page == gPages.end() || (page->second != "painters" && page->second != "looks" && page->second != "window")) return;
  const bool looks = page->second == "looks", prompt = page->second == "window";
  nexa::VRefPtr<nexa::VDrawSurface> surface =
      nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(offscreen->width, offscreen->height));
  if (!surface) return;
  win32::HDC dc = win32::CreateSurfaceDC(surface.Get());
  {
    VScreenPainter painter(dc);
    if (looks) DrawLooks(painter, offscreen->width, offscreen->height);
    else if (prompt) DrawWindowPrompt(painter, offscreen->width, offscreen->height);
    else DrawPainters(painter, offscreen->width, offscreen->height, 1);
  }
  win32::DeleteDC(dc);
  const uint8_t* pixels = surface->GetPixels();
  const sLONG stride = surface->GetStride();
  for (int32_t y = 0; y < offscreen->height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(pixels + size_t(y) * size_t(stride));
    for (int32_t x = 0; x < offscreen->width; ++x)
      offscreen->pixels[size_t(y) * size_t(offscreen->rowPixels) + size_t(x)] = row[x] & 0x00FFFFFF;
  }
}

void PrintPage(const std::string& page) {
  const std::string folder = gOutputFolder.empty() ? std::string(".") : gOutputFolder;
  const std::string file = folder + "/" + page + ".pdf";
  VPrintSession session;
  std::u16string path(file.begin(), file.end());
  session.SetOutput(2, UniText(path.c_str()));
  session.SetFirstPage(1);
  session.SetLastPage(2);
  if (!session.Open()) {
    CallMethod(gErrorMethod, "The printer is busy: " + page + " was not printed");
    return;
  }
  const UniText name(u"Legacy sampler");
  VPainter* painter = session.StartDocument(&name);
  if (!painter) {
    session.Close();
    CallMethod(gErrorMethod, "The folder " + folder + " cannot be written: " + page + " was not printed");
    return;
  }
  DrawPainters(*painter, 300, 200, 1);
  session.NextPage();
  DrawPainters(*painter, 300, 200, 2);
  const bool written = session.EndDocument(false);
  session.Close();
  if (!written) {
    CallMethod(gErrorMethod, "The document " + file + " could not be written: " + page + " was not printed");
    return;
  }
  gLastPrinted = win32::GetLastPrintedDocument();
}

void AreaEvent(QzAreaEventBlock* block) {
  if (!block || !block->event) return;
  QzAreaEvent& e = *block->event;
  const uintptr_t area = AreaOf(*block);
  legacysampler::SamplerAreaWindow* window = WindowOf(area);
  switch (e.what) {
    case QZ_AREA_CREATE: {
      if (!block->areaSlot) return;
      const uint8_t* name = block->name;
      *block->areaSlot = reinterpret_cast<QzHandle>(++gNextArea);
      const std::string page = name ? std::string(reinterpret_cast<const char*>(name + 1), name[0]) : std::string();
      gPages[gNextArea] = page;
      if (!gStarted) return;
      if (page == "grid") gWindows[gNextArea] = legacysampler::MakeGridPage(gHost, int32_t(gNextArea));
      else if (page == "controls") gWindows[gNextArea] = legacysampler::MakeControlsPage(gHost, int32_t(gNextArea));
      else if (page == "editor") gWindows[gNextArea] = legacysampler::MakeEditorPage(gHost, int32_t(gNextArea), gOutputFolder.empty() ? "." : gOutputFolder);
      else if (page == "text") gWindows[gNextArea] = legacysampler::MakeTextPage(gHost, int32_t(gNextArea));
      else if (gOpeningWindowPage) gWindows[gNextArea] = legacysampler::MakeWindowPage(gHost, int32_t(gNextArea));
      return;
    }
    case QZ_AREA_CLOSE:
      if (window) gLastState = window->State();
      gWindows.erase(area);
      gPages.erase(area);
      return;
    case QZ_AREA_UPDATE: {
      const auto* offscreen = static_cast<const QzAreaOffscreen*>(e.picture);
      if (window && offscreen) window->Draw(*block, *offscreen);
      else DrawArea(area, offscreen);
      return;
    }
    case QZ_AREA_MOUSE_DOWN: {
      if (window) {
        window->MouseDown(*block);
        return;
      }
      const auto page = gPages.find(area);
      if (page == gPages.end() || !gStarted) return;
      if (page->second == "window") OpenWindowPage();
      else PrintPage(page->second);
      return;
    }
    case QZ_AREA_MOUSE_UP:
      if (window) window->MouseUp(*block);
      return;
    case QZ_AREA_MOUSE_OVER:
      if (window) window->MouseOver(*block);
      return;
    case QZ_AREA_WHEEL:
      if (window) window->Wheel(*block);
      else e.message = QZ_AREA_NOT_HANDLED;
      return;
    case QZ_AREA_KEY:
    case 5:
      if (!window || !window->Key(*block)) e.message = QZ_AREA_NOT_HANDLED;
      return;
    default: return;
  }
}

// The host's callback as the toolbox's classic entry, which answers a word the host's does not.
int32_t CallHost(int16_t selector, QzHostCallBlock* block) {
  if (gHost) gHost(selector, block);
  return 0;
}

void Start(const QzInitBlock* init) {
  if (!init) return;
  gHost = init->hostCallback;
  VToolboxInitRecord record;
  record.hostVersion = init->hostVersion;
  record.size = init->size;
  // The toolbox's dialogs, tasks and bridges reach the host through both of its entries.
  record.callbackEntry = &CallHost;
  record.entryPoint = init->entryPoint;
  record.index = init->index;
  gStarted = StartLegacyToolbox(record, -2, nullptr, 0) == 0;
  if (gStarted) legacysampler::RegisterEditorNote();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void QuazPackex(int32_t selector, void* params, QzHandle* data,
                                                                   int32_t* result) {
  (void)data;
  (void)result;
  switch (selector) {
    case -1: Start(static_cast<const QzInitBlock*>(params)); return;
    case -2:
      // The windows go before the toolbox that holds them.
      gWindows.clear();
      gVisualStyle.reset();
      if (gStarted) legacysampler::UnregisterEditorNote();
      if (gStarted) StopLegacyToolbox();
      gStarted = false;
      return;
    case 1: AreaEvent(static_cast<QzAreaEventBlock*>(params)); return;
    case 2: gOutputFolder = Utf8Of(*static_cast<QzUniText*>(static_cast<void**>(params)[0])); return;
    case 3: gErrorMethod = Utf8Of(*static_cast<QzUniText*>(static_cast<void**>(params)[0])); return;
    // The file the last click printed, as the command's text result.
    case 4: SetTextResult(static_cast<QzUniText*>(static_cast<void**>(params)[0]), gLastPrinted); return;
    case 5: {
      // What the page window open shows, else the last one closed.
      std::string state = gLastState;
      for (const auto& entry : gWindows) state = entry.second->State();
      SetTextResult(static_cast<QzUniText*>(static_cast<void**>(params)[0]), state);
      return;
    }
    // "%LegacyView": an area taking the form's parameters, whose plug-in view the host of plug-in
    // views makes by the area variable's name.
    case 6:
      if (gStarted) VPlugInAreaHost::HandleAreaCommand(static_cast<void* const*>(params));
      return;
    default: return;
  }
}
