#pragma once
// The kinds of painter differ in where their device context comes from and what they make for
// it: a window's (buffering one frame off screen at a time), a printer's (with the device zoom),
// a metafile recorded in memory, a bitmap of its own, or a device of one pixel that only
// measures.
#include <vector>

#include "legacy/toolbox/graphics/VPainter.h"

namespace oldbox {

class VEmfData;
class VFrame;
class VPictData;
class VPicture;

class VScreenPainter : public VPainter {
 public:
  explicit VScreenPainter(win32::HDC windowDC);
  ~VScreenPainter() override;

  // Drawing goes to a bitmap of the frame's size until an end of buffering copies it back.
  void BeginOffscreen(VFrame* frame) override;
  void EndOffscreenRegion(VRegion* region, bool keep) override;
  void EndOffscreenRect(const VRect* rect, bool keep) override;
  void EndOffscreen(bool keep) override;
  void AbandonOffscreen() override;
  void Reset() override;

 private:
  void EndBuffering(VRegion* region, const VRect* rect, bool keep);
  void DropBufferObjects(win32::HDC memory);
};

class VPrinterPainter : public VPainter {
 public:
  explicit VPrinterPainter(win32::HDC printerDC);
  VPrinterPainter(win32::HDC printerDC, double zoomX, double zoomY);
  bool IsPrinting() const override { return true; }
};

class VPictureRecorder : public VPainter {
 public:
  // Draws into a context that exists; closes nothing.
  explicit VPictureRecorder(win32::HDC dc);
  // Records a new metafile framed as (x, y, width, height) pixels of the reference device (the
  // current port's without one; the screen's when that is the default port and useScreen).
  VPictureRecorder(win32::HDC reference, sLONG x, sLONG y, sLONG width, sLONG height, bool useScreen);
  ~VPictureRecorder() override;

  bool IsRecordingPicture() const override { return true; }
  bool IsRecording() const { return fRecording; }
  // The metafile (the caller owns it), null when not recording; the recorder stays a painter
  // without a device context.
  win32::HENHMETAFILE Close();
  // The metafile as a picture value, or as a picture shape around one; null when not recording.
  VEmfData* CloseAsEmfData();
  VPicture* CloseAsPicture();
  // The frame the recording was made with, in hundredths of a millimetre.
  const win32::RECT& GetFrame() const { return fFrame; }

 private:
  win32::HPALETTE fSavedPalette = nullptr;
  bool fRecording = false;
  win32::RECT fFrame{};
};

class VOffscreenPainter : public VPainter {
 public:
  // Depth 0: the device's.
  VOffscreenPainter(sWORD width, sWORD height, sWORD depth);
  ~VOffscreenPainter() override;

  sLONG GetBufferWidth() const override { return fWidth; }
  sLONG GetBufferHeight() const override { return fHeight; }
  void* GetBits() const { return fBits; }
  win32::HBITMAP GetBitmap() const { return fBitmap; }
  // The pixels as a version 2 QuickDraw picture framed by the size asked for (the caller owns
  // it); null for a depth a picture cannot hold or without a bitmap.
  VPictData* GetPictData() const;

 private:
  void* fBits = nullptr;
  win32::HBITMAP fBitmap = nullptr;
  win32::HPALETTE fPalette = nullptr;
  win32::HGDIOBJ fPreviousBitmap = nullptr;
  win32::HPALETTE fPreviousPalette = nullptr;
  sLONG fWidth = 0, fHeight = 0;
  win32::HDC fMemoryDC = nullptr;
  // The colour table the bitmap was made with (RGBQUADs), for the indexed depths.
  std::vector<win32::RGBQUAD> fColors;
};

class VComputingPainter : public VPainter {
 public:
  VComputingPainter();
  ~VComputingPainter() override;

 private:
  win32::HGDIOBJ fPreviousBitmap = nullptr;
  win32::HPALETTE fPreviousPalette = nullptr;
  win32::HBITMAP fBitmap = nullptr;
  win32::HDC fMemoryDC = nullptr;
};

// A metafile drawing the pixels of a legacy picture handle's bytes (header in the machine's
// order): its one pixel map at the map's size, else its first compressed image (opcode 0x8200,
// JPEG or PNG) at the picture's frame; null when it has neither that reads whole. The caller
// deletes it.
win32::HENHMETAFILE NewMetafileOfPictPixels(const uBYTE* pict, sLONG size);

}  // namespace oldbox
