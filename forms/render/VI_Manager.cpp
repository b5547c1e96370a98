#include "forms/render/VI_Manager.h"

#include <cstdint>

#include "forms/render/GCVI_Handler.h"
#include "forms/render/GCVI_Handler_Printer.h"

namespace {
VI_Manager* gManager = nullptr;
}

VI_Manager::VI_Manager() : fScreenPainter(new GCVI_Handler(3)), fPrinterPainter(new GCVI_Handler_Printer) {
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
