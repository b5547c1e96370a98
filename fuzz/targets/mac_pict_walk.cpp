// QuickDraw pictures (PICT) from outside: the walk over their opcodes that looks for QuickTime
// data without drawing (an opcode chosen by the first two bytes is looked for through the
// picture that follows, with the 512-byte file header when the third byte is odd; then the walk
// of a compressed picture file's extraction and the test for QuickTime data), and the bridge
// that draws them, playing every opcode onto a small bitmap.
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "legacy/compat/VPictureQDBridge.h"
#include "legacy/compat/xMacPictParser.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/pictor/VCairoGraphicContext.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPictureData_MacPicture.h"

QZ_FUZZ_TARGET(mac_pict_walk) {
  if (size < 3 || size > 1 << 20) return 0;
  const auto opcode = nexa::uWORD(data[0] << 8 | data[1]);
  const bool header = (data[2] & 1) != 0;
  const uint8_t* pict = data + 3;
  const size_t length = size - 3;
  {
    nexa::VConstPtrStream stream(pict, length);
    xMacPictParser parser(&stream, header);
    if (parser.Open() == nexa::VE_OK) {
      const nexa::sLONG8 at = parser.FindOpcode(opcode);
      if (at >= 0 && (at < parser.GetFirstOpcodePosition() || at + 2 > nexa::sLONG8(length))) std::abort();
      const nexa::uWORD quickTime[] = {0x8200, 0x8201, opcode};
      parser.ContainsOpcode(quickTime, 3);
      parser.Close();
    }
  }
  {
    nexa::VConstPtrStream stream(pict, length);
    stream.OpenReading();
    stream.SetBigEndian();
    stream.SetPos(header ? 522 : 10);
    for (int steps = 0; steps < 100000; ++steps) {
      const nexa::sLONG8 before = stream.GetPos();
      const nexa::uWORD op = nexa::uWORD(stream.GetWord());
      if (stream.GetLastError() != nexa::VE_OK || op == 0x00FF) break;
      const nexa::sLONG8 skip = GetPictOpcodeDataSize(stream, op);
      if (skip < 0 || stream.Skip(skip) != nexa::VE_OK) break;
      if (stream.GetPos() <= before) std::abort();
    }
    stream.CloseReading();
  }
  nexa::VRefPtr<nexa::VPictureDataProvider> provider =
      nexa::VRefPtr<nexa::VPictureDataProvider>::Adopt(nexa::VPictureDataProvider::Create(pict, length));
  nexa::VRefPtr<nexa::VPictureData> picture =
      nexa::VRefPtr<nexa::VPictureData>::Adopt(new nexa::VPictureData_MacPicture(provider.Get(), nullptr));
  PictureHasQuickTimeData(picture.Get());
  nexa::VRefPtr<nexa::VGraphicContext> gc =
      nexa::VRefPtr<nexa::VGraphicContext>::Adopt(nexa::VGraphicContext::CreateBitmapGraphicContext(48, 48));
  if (gc) {
    VPictureQDBridge bridge;
    const size_t start = header && length > 512 ? 512 : 0;
    bridge.DrawPict(*gc, pict + start, length - start, nexa::VRect(0, 0, 48, 48), (data[2] & 2) != 0, false);
  }
  return 0;
}
