// The layer's ports on device contexts: the current port's device context, pointing a port at
// another for a while, and the end of a drawing bracket.
#include <gtest/gtest.h>

#include "platform/pictor/VDrawSurface.h"
#include "platform/vuzorere/PortDevices.h"

using namespace vuzorere;

namespace {

nexa::VRefPtr<nexa::VDrawSurface> MakeSurface(int w, int h) {
  return nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(w, h));
}

}  // namespace

TEST(PortDevices, APortIsASurfaceWithItsDeviceContext) {
  auto surface = MakeSurface(40, 30);
  GrafPtr before = nullptr;
  GetPort(&before);
  {
    GrafPort port;
    ASSERT_EQ(OpenPortOnSurface(&port, surface.Get()), noErr);
    GrafPtr current = nullptr;
    GetPort(&current);
    EXPECT_EQ(current, &port);
    EXPECT_EQ(port.portRect.right, 40);
    EXPECT_EQ(port.portRect.bottom, 30);
    win32::HDC dc = GetPortDC(&port);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetCurrentPortDC(), dc);
    EXPECT_EQ(win32::GetSurfaceOfDC(dc), surface.Get());
    // What is drawn through the port's device context lands on the surface.
    win32::RECT r{0, 0, 5, 5};
    win32::FillRect(dc, &r, win32::GetStockObject(win32::BLACK_BRUSH));
    EXPECT_EQ(win32::GetPixel(dc, 2, 2), win32::RGB(0, 0, 0));
    SetPort(before);
  }
  // Closed with its port: the device context is gone, the surface stays the caller's.
  EXPECT_EQ(surface->GetRefCount(), 1);
  EXPECT_EQ(OpenPortOnSurface(nullptr, surface.Get()), paramErr);
  EXPECT_EQ(GetPortDC(nullptr), nullptr);
}

TEST(PortDevices, WithoutACurrentPortTheDefaultOneDraws) {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(nullptr);
  GrafPtr fallback = GetDefaultPort();
  ASSERT_NE(fallback, nullptr);
  GrafPtr current = fallback;
  GetPort(&current);
  EXPECT_EQ(current, nullptr);  // the default port is not made current
  win32::HDC dc = GetCurrentPortDC();
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(dc, GetPortDC(fallback));
  EXPECT_EQ(win32::GetDeviceCaps(dc, win32::LOGPIXELSX), 96);
  EXPECT_EQ(win32::GetDeviceCaps(dc, win32::BITSPIXEL), 32);
  SetPort(saved);
}

TEST(PortDevices, PointingsNestAndComeBack) {
  auto surface = MakeSurface(10, 10), other = MakeSurface(10, 10);
  win32::HDC elsewhere = win32::CreateSurfaceDC(other.Get()), deeper = win32::CreateCompatibleDC(nullptr);
  GrafPort port;
  ASSERT_EQ(OpenPortOnSurface(&port, surface.Get()), noErr);
  win32::HDC own = GetPortDC(&port);
  EXPECT_EQ(PointPortAtDC(&port, elsewhere, 2), noErr);
  EXPECT_EQ(GetPortDC(&port), elsewhere);
  EXPECT_EQ(PointPortAtDC(&port, deeper, 2), noErr);
  EXPECT_EQ(GetCurrentPortDC(), deeper);
  EXPECT_EQ(PointPortAtDC(&port, nullptr, 0), noErr);
  EXPECT_EQ(GetPortDC(&port), elsewhere);
  EXPECT_EQ(PointPortAtDC(&port, nullptr, 0), noErr);
  EXPECT_EQ(GetPortDC(&port), own);
  EXPECT_EQ(PointPortAtDC(&port, nullptr, 0), paramErr);  // nothing to come back from
  EXPECT_EQ(PointPortAtDC(&port, elsewhere, 1), paramErr);
  EXPECT_EQ(PointPortAtDC(&port, nullptr, 2), paramErr);
  GrafPort unopened;
  EXPECT_EQ(PointPortAtDC(&unopened, elsewhere, 2), paramErr);
  ClosePort(&port);
  // Only its own device context went: the ones pointed at are the caller's.
  EXPECT_EQ(win32::GetDeviceCaps(elsewhere, win32::HORZRES), 10);
  EXPECT_EQ(win32::GetDeviceCaps(own, win32::HORZRES), 0);
  win32::DeleteDC(deeper);
  win32::DeleteDC(elsewhere);
}

TEST(PortDevices, EndingADrawingPutsTheDeviceBackAsThePortGaveIt) {
  auto surface = MakeSurface(20, 20);
  GrafPort port;
  ASSERT_EQ(OpenPortOnSurface(&port, surface.Get()), noErr);
  win32::HDC dc = GetPortDC(&port);
  win32::HGDIOBJ given = win32::GetCurrentObject(dc, win32::OBJ_BRUSH);
  win32::HBRUSH red = win32::CreateSolidBrush(win32::RGB(255, 0, 0));
  win32::SelectObject(dc, red);
  win32::IntersectClipRect(dc, 0, 0, 2, 2);
  win32::SetViewportOrgEx(dc, 5, 5, nullptr);
  EndPortDrawing(&port);
  EXPECT_EQ(win32::GetCurrentObject(dc, win32::OBJ_BRUSH), given);
  win32::RECT box;
  win32::GetClipBox(dc, &box);
  EXPECT_EQ(box.right, 20);
  win32::POINT origin{1, 1};
  win32::GetViewportOrgEx(dc, &origin);
  EXPECT_EQ(origin.x, 0);
  win32::DeleteObject(red);
  // Twice in a row is as once.
  EndPortDrawing(&port);
  EXPECT_EQ(win32::GetCurrentObject(dc, win32::OBJ_BRUSH), given);
  // A port on a caller's device context.
  win32::HDC mine = win32::CreateSurfaceDC(surface.Get());
  GrafPort onDC;
  ASSERT_EQ(OpenPortOnDC(&onDC, mine), noErr);
  EXPECT_EQ(GetPortDC(&onDC), mine);
  EXPECT_EQ(onDC.portRect.right, 20);
  ClosePort(&onDC);
  EXPECT_EQ(win32::GetDeviceCaps(mine, win32::HORZRES), 20);
  win32::DeleteDC(mine);
  EXPECT_EQ(OpenPortOnDC(&onDC, nullptr), paramErr);
}
