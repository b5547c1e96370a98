#include "forms/render/VI_Manager.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "forms/render/GCVI_Handler.h"
#include "forms/render/GCVI_Handler_Printer.h"
#include "forms/render/GCVI_Handler_WindowsTheme.h"
#include "platform/winlook/XWinSystem.h"

namespace {
VI_Manager* gManager = nullptr;
}

GCVI_Handler* VI_Manager::NewScreenPainter() {
  // QZ_LOOK=windows draws the screen in the Windows looks: themed while visual styles are on
  // (QZ_WINDOWS_THEMED), classic on a system without them (QZ_WINDOWS_VERSION); otherwise the
  // toolbox's own flat look.
  const char* look = std::getenv("QZ_LOOK");
  if (look && std::strcmp(look, "windows") == 0) {
    if (nexa::XWinSystem::IsXP()) return new GCVI_Handler_WindowsTheme;
    return new GCVI_Handler_WindowsClassic;
  }
  return new GCVI_Handler(3);
}

VI_Manager::VI_Manager() : fScreenPainter(NewScreenPainter()), fPrinterPainter(new GCVI_Handler_Printer) {
  fScreenPainter->Init();
  fPrinterPainter->Init();
  GCVI_Handler::SetScreenPainter(fScreenPainter);
}

VI_Manager::~VI_Manager() {
  fScreenPainter->Deinit();
  fPrinterPainter->Deinit();
  if (GCVI_Handler::GetScreenPainter() == fScreenPainter) GCVI_Handler::SetScreenPainter(nullptr);
  delete fScreenPainter;
  delete fPrinterPainter;
}

void VI_Manager::LoadResources() {
  fScreenPainter->LoadResources();
  fPrinterPainter->LoadResources();
}

GCVI_Handler* VI_Manager::GetPainter(nexa::sLONG look) const { return look == 7 ? fPrinterPainter : fScreenPainter; }

nexa::sLONG VI_Manager::GetLook(const GCVI_Handler* painter) const {
  if (reinterpret_cast<std::uintptr_t>(painter) == ~std::uintptr_t(0)) return 6;
  return (painter ? painter : fScreenPainter)->GetLook();
}

VI_Manager* VI_Manager::Get() {
  CreateVIManager();
  return gManager;
}

void CreateVIManager() {
  // Lives as long as the process: painters are handed out by pointer to every form.
  if (!gManager) gManager = new VI_Manager;
}

nexa::sLONG GetPainterLook(const GCVI_Handler* painter) { return VI_Manager::Get()->GetLook(painter); }
