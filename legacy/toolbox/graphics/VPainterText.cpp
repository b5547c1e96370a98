// The painter's text: its font realised from the font state, measures, the text pen position with
// its carried fraction of a pixel, runs of text, and strings laid out in boxes.
#include <cmath>
#include <cstring>

#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VPainterPrivate.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "legacy/toolbox/system/VFontRegistry.h"
#include "legacy/toolbox/system/VSystem.h"

namespace oldbox {

std::vector<UniChar> VPainter::ToUnits(const void* characters, sLONG count, sLONG charSet) {
  std::vector<UniChar> units;
  if (!characters || count <= 0) return units;
  if (charSet == kCharSetUTF16) {
    const auto* u = static_cast<const UniChar*>(characters);
    units.assign(u, u + count);
    return units;
  }
  VText text;
  text.FromBlockInCharSet(characters, 0, count, charSet, nullptr);
  const sLONG n = text.GetLength();
  if (n > 0) {
    const auto* u = static_cast<const UniChar*>(text.LockData());
    units.assign(u, u + n);
    text.UnlockData();
  } else {
    // Without the international settings the bytes stand for themselves.
    const auto* b = static_cast<const uBYTE*>(characters);
    units.assign(b, b + count);
  }
  return units;
}

std::vector<UniChar> VPainter::CharactersOf(const VString& s) {
  const sLONG n = s.GetLength();
  if (n <= 0) return {};
  if (s.IsUnicode()) {
    const auto* u = static_cast<const UniChar*>(s.LockData());
    std::vector<UniChar> units(u, u + n);
    s.UnlockData();
    return units;
  }
  const auto* bytes = static_cast<const uBYTE*>(s.LockData());
  std::vector<UniChar> units = ToUnits(bytes, n, s.IsMac() ? kCharSetMac : kCharSetAnsi);
  s.UnlockData();
  return units;
}

// ---- The font.

void VPainter::UpdateFont(uWORD what, double factor) {
  if (what & 4) what |= 2;
  if (what & 2) what |= 1;
  win32::HDC dc = fCurrentDC;
  const uWORD due = fFontDirty & what;
  const bool metricsDue = (what & 4) && (!fFontBuffer || fFontBuffer->GetAscent() < 1);
  if (!due && !metricsDue) {
    if (fFontBuffer) fFontBuffer->Touch();
    return;
  }
  const int dpi = dc ? win32::GetDeviceCaps(dc, win32::LOGPIXELSY) : 96;
  const double pointsToPixels = dpi * fFontSize / 72;
  if (due & 1) {
    const sLONG size = fSizeInPixels ? paint::Trunc(factor * fFontSize) : paint::Trunc(factor * pointsToPixels + 0.5);
    delete fFontBuffer;
    const VFontRecord* record = FindFont(fFontName, true);
    fFontBuffer = new (std::nothrow) VFontBuffer(fPainterId, record, sWORD(size), fFontFace);
    fFontDirty &= uWORD(~1);
  }
  if ((due & 2) && dc) {
    win32::LOGFONTW font{};
    if (fFontBuffer && fFontBuffer->GetFontRecord())
      std::memcpy(font.lfFaceName, fFontBuffer->GetFontRecord()->faceName, sizeof(font.lfFaceName));
    font.lfFaceName[win32::LF_FACESIZE - 1] = 0;
    font.lfEscapement = font.lfOrientation = paint::Trunc(fTextAngle * 10.0);
    font.lfWeight = IsBold() ? win32::FW_BOLD : win32::FW_NORMAL;
    font.lfItalic = IsItalic();
    font.lfUnderline = IsUnderline();
    font.lfWidth = 0;
    font.lfOutPrecision = font.lfClipPrecision = font.lfQuality = 0;
    font.lfHeight = fSizeInPixels ? -paint::Trunc(fFontSize) : -paint::Trunc(factor * pointsToPixels + 0.5);
    fLastFontHeight = font.lfHeight;
    if (win32::HFONT made = win32::CreateFontIndirectW(&font)) {
      fOwnFonts.push_back(made);
      win32::HGDIOBJ out = win32::SelectObject(dc, made);
      if (out && out != made) ForgetOwnFont(out);
    } else {
      ReadLastError();
    }
    fFontDirty &= uWORD(~2);
    // A new font has metrics of its own.
    if (fFontBuffer) fFontBuffer->SetMetrics(-1, -1, -1);
  }
  if ((what & 4) && dc && fFontBuffer && fFontBuffer->GetAscent() < 1) {
    win32::TEXTMETRICW tm;
    if (win32::GetTextMetricsW(dc, &tm)) {
      double ascent = tm.tmAscent + tm.tmExternalLeading, descent = tm.tmDescent;
      double leading = tm.tmHeight - ascent - descent;
      if (fZoomOn || fScaleOn) {
        const double f = FactorY();
        if (f != 0) ascent = paint::Trunc(ascent / f), descent = paint::Trunc(descent / f), leading = paint::Trunc(leading / f);
      }
      fFontBuffer->SetMetrics(sWORD(ascent), sWORD(descent), sWORD(leading));
      fTrueType = tm.tmPitchAndFamily & win32::TMPF_TRUETYPE;
    }
    fFontDirty &= uWORD(~4);
  }
  if (fFontBuffer) fFontBuffer->Touch();
}

void VPainter::PrepareText(double factor) {
  UpdateFont(2, factor);
  ApplyColorMode(4);
}

sWORD VPainter::GetFontAscent() {
  UpdateFont(4, 1.0);
  return fFontBuffer ? fFontBuffer->GetAscent() : 0;
}
sWORD VPainter::GetFontDescent() {
  UpdateFont(4, 1.0);
  return fFontBuffer ? fFontBuffer->GetDescent() : 0;
}
sWORD VPainter::GetFontLeading() {
  UpdateFont(4, 1.0);
  return fFontBuffer ? fFontBuffer->GetLeading() : 0;
}
sWORD VPainter::GetLineHeight() {
  UpdateFont(4, 1.0);
  if (!fFontBuffer) return 0;
  return sWORD(fFontBuffer->GetAscent() + fFontBuffer->GetDescent() + fFontBuffer->GetLeading());
}
bool VPainter::IsSymbolFont() {
  UpdateFont(7, 1.0);
  return fFontBuffer && fFontBuffer->IsSymbolFont();
}

// ---- Measures.

float VPainter::MeasureText(const void* characters, sLONG count, sLONG charSet, double factor) {
  if (count <= 0 || !characters) return 0;
  UpdateFont(2, factor);
  if (!fCurrentDC) return 0;
  const std::vector<UniChar> units = ToUnits(characters, count, charSet);
  win32::SIZE size;
  if (!win32::GetTextExtentPoint32W(fCurrentDC, reinterpret_cast<const win32::WCHAR*>(units.data()),
                                    int(units.size()), &size))
    return 0;
  double width = size.cx;
  if (fZoomOn && fZoomX != 0) width /= fZoomX;
  return float(width);
}

float VPainter::GetStringWidth(const VString& s) {
  const std::vector<UniChar> units = CharactersOf(s);
  return MeasureText(units.data(), sLONG(units.size()), kCharSetUTF16, 1.0);
}

float VPainter::GetCharacterWidth(UniChar c, sLONG charSet) {
  if (charSet == kCharSetUTF16) return MeasureText(&c, 1, charSet, 1.0);
  const uBYTE b = uBYTE(c);
  return MeasureText(&b, 1, charSet, 1.0);
}

float VPainter::GetCharWidth(UniChar c, double factor) {
  UpdateFont(1, factor);
  if (!fFontBuffer || !fCurrentDC) return 0;
  double width = fFontBuffer->GetCharWidth(c, this, fCurrentDC, factor);
  if (fZoomOn && fZoomX != 0) width /= fZoomX;
  return float(width);
}

void VPainter::MeasureTextBlock(const VString& s, sLONG& width, sLONG& height, bool keepWidth) {
  if (!keepWidth) width = 0;
  height = 0;
  if (s.GetLength() <= 0 || !fCurrentDC) return;
  UpdateFont(7, 1.0);
  PrepareText(1.0);
  const std::vector<UniChar> units = CharactersOf(s);
  win32::RECT r{fOriginX, fOriginY, fOriginX + 10000, fOriginY + 10000};
  win32::UINT format = win32::DT_CALCRECT | win32::DT_EDITCONTROL | win32::DT_NOPREFIX;
  if (keepWidth) {
    format |= win32::DT_WORDBREAK;
    r.right = fZoomOn ? paint::Trunc(fOriginX + std::ceil((width - 2) * fZoomX)) : fOriginX + width - 2;
  }
  const win32::UINT align = win32::SetTextAlign(fCurrentDC, win32::TA_LEFT);
  win32::DrawTextExW(fCurrentDC, reinterpret_cast<const win32::WCHAR*>(units.data()), int(units.size()), &r, format,
                     nullptr);
  win32::SetTextAlign(fCurrentDC, align);
  if (fZoomOn) {
    if (!keepWidth) width = paint::Trunc(std::ceil((r.right - r.left) / fZoomX));
    height = paint::Trunc(std::ceil((r.bottom - r.top) / fZoomY));
  } else {
    if (!keepWidth) width = r.right - r.left;
    height = r.bottom - r.top;
  }
}

// ---- The text position.

void VPainter::SetTextPosition(double x, double y, bool reset) {
  if (fZoomOn || fScaleOn) {
    fTextX = x * FactorX();
    y = y * FactorY();
  } else {
    fTextX = x;
  }
  if (reset) fTextFraction = 0;
  fTextY = y;
}

void VPainter::GetTextPosition(double& x, double& y) const {
  x = fTextX + fTextExtraX;
  y = fTextY;
  if (fZoomOn || fScaleOn) {
    if (FactorX() != 0) x /= FactorX();
    if (FactorY() != 0) y /= FactorY();
  }
}

void VPainter::CarryTextX(double dx) {
  // Unscaled runs keep whole pixels and carry what is left over to the next move.
  const float c = float(fTextX + dx + fTextFraction);
  fTextX = paint::Trunc(c + 0.5);
  fTextFraction = float(c - fTextX);
}

void VPainter::MoveTextBy(double dx, double dy) {
  if (fZoomOn || fScaleOn) {
    fTextX += paint::Trunc(dx * FactorX());
    fTextY += paint::Trunc(dy * FactorY());
    return;
  }
  CarryTextX(dx);
  fTextY += dy;
}

void VPainter::MoveTextByX(float dx) {
  if (fZoomOn || fScaleOn) fTextX += paint::Trunc(dx * FactorX());
  else CarryTextX(dx);
}

void VPainter::SaveTextState() {
  fTextStateStack.Push(fTextFraction);
  fTextStateStack.Push(paint::Trunc(fTextX));
  fTextStateStack.Push(paint::Trunc(fTextY));
  fTextStateStack.Push(paint::Trunc(fTextExtraX * 100000));
}

void VPainter::RestoreTextState() {
  fTextExtraX = float(fTextStateStack.Pop() / 100000);
  fTextY = fTextStateStack.Pop();
  fTextX = fTextStateStack.Pop();
  fTextFraction = float(fTextStateStack.Pop());
}

// ---- Runs.

void VPainter::DrawTextRun(const void* characters, sLONG count, sLONG charSet, double factor) {
  if (count <= 0 || !characters) return;
  const std::vector<UniChar> units = ToUnits(characters, count, charSet);
  PrepareText(charSet == kCharSetUTF16 ? factor : 1.0);
  win32::HDC dc = fCurrentDC;
  if (!dc) return;
  win32::MoveToEx(dc, paint::Trunc(fOriginX + fTextX), paint::Trunc(fOriginY + fTextY), nullptr);
  const win32::UINT align = win32::GetTextAlign(dc);
  if (fRightToLeft) win32::SetTextAlign(dc, align | win32::TA_RTLREADING);
  win32::TextOutW(dc, 0, 0, reinterpret_cast<const win32::WCHAR*>(units.data()), int(units.size()));
  win32::SetTextAlign(dc, align);
  win32::POINT at;
  if (win32::GetCurrentPositionEx(dc, &at)) {
    fTextX = double(at.x) - fOriginX;
    fTextY = double(at.y) - fOriginY;
  }
}

void VPainter::DrawVString(const VString& s) {
  const std::vector<UniChar> units = CharactersOf(s);
  DrawTextRun(units.data(), sLONG(units.size()), kCharSetUTF16, 1.0);
}

// ---- Text boxes.

void VPainter::DrawTextBox(const VString& s, sWORD horizontal, sWORD vertical, const VRect& rect, bool wrap) {
  if (s.GetLength() <= 0) return;
  UpdateFont(7, 1.0);
  PrepareText(1.0);
  win32::HDC dc = fCurrentDC;
  if (!dc) return;
  const std::vector<UniChar> units = CharactersOf(s);
  const double sx = FactorX(), sy = FactorY();
  win32::RECT box;
  box.top = paint::Trunc(std::ceil(rect.GetTop() * sy) + fOriginY);
  box.left = paint::Trunc(std::ceil((double(rect.GetLeft()) + 1) * sx) + fOriginX);
  box.bottom = paint::Trunc(std::ceil(rect.GetHeight() * sy) + box.top);
  box.right = paint::Trunc(std::ceil((double(rect.GetWidth()) - 2) * sx) + box.left);
  const win32::RECT clipRect = box;
  // Prefix characters are never read: an '&' is text like any other, in every character set.
  win32::UINT format = win32::DT_EDITCONTROL | win32::DT_NOPREFIX;
  const bool rotated = IsTextRotated();
  if (!(rotated && !wrap)) {
    if (horizontal == 1) format |= win32::DT_CENTER;
    else if (horizontal == 2) format |= win32::DT_RIGHT;
  }
  if (wrap) format |= win32::DT_WORDBREAK;
  const win32::UINT align = win32::SetTextAlign(dc, win32::TA_LEFT);

  // Lines are clipped to the box, never past the device's own clip, which is kept for after.
  win32::HRGN saved = win32::CreateRectRgn(0, 0, 0, 0);
  const bool hadClip = saved && win32::GetClipRgn(dc, saved) == 1;
  auto clipToBox = [&] {
    win32::HRGN box_ = win32::CreateRectRgn(clipRect.left, clipRect.top, clipRect.right, clipRect.bottom);
    if (!box_) return;
    if (hadClip) win32::CombineRgn(box_, box_, saved, win32::RGN_AND);
    win32::SelectClipRgn(dc, box_);
    win32::DeleteObject(box_);
  };
  auto restoreClip = [&] { win32::SelectClipRgn(dc, hadClip ? saved : nullptr); };
  const auto* text = reinterpret_cast<const win32::WCHAR*>(units.data());

  if (rotated && !wrap) {
    // Turned text is laid out line by line: DrawTextEx would turn the whole block about its corner.
    std::vector<std::pair<size_t, size_t>> lines;
    size_t start = 0;
    for (size_t i = 0; i <= units.size(); ++i)
      if (i == units.size() || units[i] == 13) {
        lines.emplace_back(start, i - start);
        start = i + 1;
      }
    win32::TEXTMETRICW tm;
    win32::GetTextMetricsW(dc, &tm);
    const sLONG W = box.right - box.left, H = box.bottom - box.top, n = sLONG(lines.size()), L = tm.tmHeight,
                B = L * n;
    win32::RECT lb = box;
    if (IsTextRotated180()) {
      const sLONG t0 = box.top, b0 = box.bottom, e = L + tm.tmDescent;
      lb.left += W, lb.right += W;
      lb.bottom = e + b0 - 1, lb.top = e + t0 - 1;
      if (vertical == 1) lb.top += (b0 - t0 - B) / 2, lb.bottom = lb.top + B;
      else if (vertical == 2) lb.top = e + b0 - 1 - B;
      else lb.bottom = lb.top + B;
    } else {
      if (IsTextRotated90()) lb.right += L, lb.left = lb.right - W;
      lb.bottom = lb.top + B;
      if (IsTextRotated90()) lb.top += H, lb.bottom += H;
      if (horizontal == 1) lb.left += (W - B) / 2;
      else if (horizontal == 2) lb.left += W - B;
    }
    format |= win32::DT_NOCLIP;
    clipToBox();
    for (sLONG i = 0; i < n; ++i) {
      const auto [from, length] = lines[size_t(i)];
      sLONG w = paint::Trunc(MeasureText(units.data() + from, sLONG(length), kCharSetUTF16, 1.0));
      if (fZoomOn) w = paint::Trunc(w * fZoomX);
      win32::RECT line;
      if (IsTextRotated180()) {
        line = {lb.left, (n - i - 1) * L + lb.top, lb.right, (n - i - 1) * L + lb.top + L};
        const sLONG dx = horizontal == 0 ? w - W : horizontal == 1 ? -(W - w) / 2 : 0;
        line.left += dx, line.right += dx;
      } else {
        const sLONG k = IsTextRotatedMinus90() ? n - i : i - 1;
        line = {lb.left + k * L, lb.top, lb.right + k * L, lb.top + L};
        sLONG dy = 0;
        if (vertical == 0 && IsTextRotated90()) dy = -(H - w);
        else if (vertical == 1) dy = IsTextRotated90() ? -(H - w) / 2 : (H - w) / 2;
        else if (vertical == 2 && IsTextRotatedMinus90()) dy = H - w;
        line.top += dy, line.bottom += dy;
      }
      win32::DrawTextExW(dc, text + from, int(length), &line, format, nullptr);
    }
    restoreClip();
  } else {
    if (vertical == 1 || vertical == 2) {
      win32::RECT measured = box;
      win32::DrawTextExW(dc, text, int(units.size()), &measured, format | win32::DT_CALCRECT, nullptr);
      const sLONG textHeight = measured.bottom - measured.top;
      if (vertical == 1) box.top = (box.bottom - box.top - textHeight) / 2 + box.top;
      else box.top = box.bottom - textHeight;
    }
    clipToBox();
    win32::DrawTextExW(dc, text, int(units.size()), &box, format, nullptr);
    restoreClip();
  }
  if (saved) win32::DeleteObject(saved);
  win32::SetTextAlign(dc, align);
}

void VPainter::DrawStringInRect(const VString& s, sWORD horizontal, sWORD vertical, sLONG x, sLONG y, sLONG width,
                                sLONG height, bool truncate) {
  if (width < 1 || height < 1 || s.GetLength() <= 0) return;
  UpdateFont(7, 1.0);
  PrepareText(1.0);
  win32::HDC dc = fCurrentDC;
  if (!dc) return;
  const std::vector<UniChar> units = CharactersOf(s);
  const auto* text = reinterpret_cast<const win32::WCHAR*>(units.data());
  const sLONG count = sLONG(units.size());
  sLONG textWidth = paint::Trunc(MeasureText(units.data(), count, kCharSetUTF16, 1.0));
  sLONG lineHeight = GetLineHeight(), ascent = GetFontAscent();
  if (fZoomOn) {
    const double fx = FactorX(), fy = FactorY();
    lineHeight = paint::Trunc(lineHeight * fy), ascent = paint::Trunc(ascent * fy), textWidth = paint::Trunc(textWidth * fx);
    x = paint::Trunc(x * fx), width = paint::Trunc(width * fx), y = paint::Trunc(y * fy), height = paint::Trunc(height * fy);
    if (width < 1 || height < 1) return;
  }
  if (truncate) {
    sLONG fitted = count, alignWidth = textWidth;
    std::vector<win32::WCHAR> ellipsis;
    if (textWidth >= width) {
      win32::SIZE size;
      const win32::WCHAR horizontalEllipsis = 0x2026;
      win32::GetTextExtentPoint32W(dc, &horizontalEllipsis, 1, &size);
      double ellipsisWidth = size.cx;
      if (ellipsisWidth > 4) {
        ellipsis = {horizontalEllipsis};
      } else {
        ellipsis = {'.', '.', '.'};
        win32::GetTextExtentPoint32W(dc, ellipsis.data(), 3, &size);
        ellipsisWidth = size.cx;
      }
      if (fZoomOn) ellipsisWidth *= FactorX();
      int fit = 0;
      std::vector<int> dx(size_t(count) + 1);
      win32::GetTextExtentExPointW(dc, text, count, paint::Trunc(width - ellipsisWidth), &fit, dx.data(), &size);
      fitted = fit < 0 ? 0 : fit;
      alignWidth = width;
    }
    sLONG px = x, py = y;
    if (horizontal == 0) px = x + fOriginX + 1;
    else if (horizontal == 2) px = x + fOriginX + width - alignWidth;
    else if (horizontal == 1 || horizontal == 3) px = x + fOriginX + ((width - alignWidth) >> 1);
    if (vertical == 0) py = y + fOriginY;
    else if (vertical == 2) py = y + fOriginY + height - lineHeight;
    else if (vertical == 1 || vertical == 3) py = y + fOriginY + ((height - lineHeight) >> 1);
    win32::MoveToEx(dc, px, py + ascent, nullptr);
    win32::TextOutW(dc, 0, 0, text, fitted);
    if (!ellipsis.empty()) win32::TextOutW(dc, 0, 0, ellipsis.data(), int(ellipsis.size()));
    return;
  }
  // Lines broken after their last space that fits; a word too long for the box is a line of its
  // own, clipped.
  win32::UINT anchorAlign = win32::TA_BASELINE | win32::TA_LEFT;
  sLONG anchor = x + fOriginX;
  if (horizontal == 2) anchorAlign = win32::TA_BASELINE | win32::TA_RIGHT, anchor = x + fOriginX + width;
  else if (horizontal == 1 || horizontal == 3)
    anchorAlign = win32::TA_BASELINE | win32::TA_CENTER, anchor = x + fOriginX + (width >> 1);
  const win32::UINT previousAlign = win32::SetTextAlign(dc, anchorAlign);
  sLONG block = lineHeight;
  if (2 * lineHeight < height && width < textWidth) block = lineHeight * (textWidth / width + 1);
  if (block > height) block = height;
  sLONG top = y + fOriginY;
  if (vertical == 2) top = y + fOriginY + height - block;
  else if ((vertical == 1 || vertical == 3) && block < height) top += (height - block) / 2;
  const win32::RECT clip{x + fOriginX, top, x + fOriginX + width, y + fOriginY + height};
  const int previousMode = win32::SetBkMode(dc, win32::TRANSPARENT);
  sLONG baseline = top + ascent, at = 0, remaining = count, remainingWidth = textWidth;
  while (remaining > 0) {
    sLONG take = remaining;
    win32::SIZE extent{remainingWidth, 0};
    if (remainingWidth > width) {
      sLONG best = -1;
      for (sLONG i = 0; i < remaining; ++i) {
        if (units[size_t(at + i)] != 32) continue;
        win32::SIZE e;
        win32::GetTextExtentPoint32W(dc, text + at, i + 1, &e);
        if (e.cx > width) break;
        best = i + 1;
        extent = e;
      }
      if (best > 0) take = best;
      else win32::GetTextExtentPoint32W(dc, text + at, take, &extent);
    }
    win32::ExtTextOutW(dc, anchor, baseline, win32::ETO_CLIPPED, &clip, text + at, win32::UINT(take), nullptr);
    baseline += lineHeight;
    at += take;
    remaining -= take;
    remainingWidth -= extent.cx;
  }
  win32::SetBkMode(dc, previousMode);
  win32::SetTextAlign(dc, previousAlign);
}

void VPainter::DrawStringInRectObject(const VString& s, sWORD horizontal, sWORD vertical, const VShape& rect,
                                      bool truncate) {
  DrawStringInRect(s, horizontal, vertical, rect.GetLeft(), rect.GetTop(), rect.GetWidth(), rect.GetHeight(),
                   truncate);
}

}  // namespace oldbox
