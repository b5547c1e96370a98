#pragma once
// The painters of the process: one for the screen and one for printing, built once at start-up
// and asked for by look (7 printing; every other look, 3 and 6 among them, the screen).
#include "platform/fundus/Kernel.h"

class GCVI_Handler;

class VI_Manager {
 public:
  VI_Manager();
  virtual ~VI_Manager();
  VI_Manager(const VI_Manager&) = delete;
  VI_Manager& operator=(const VI_Manager&) = delete;

  // The painters' pictures, once the internal dialog database is open: the screen's, then paper's.
  void LoadResources();
  GCVI_Handler* GetPainter(nexa::sLONG look) const;
  // The painter's look (the screen painter's for null); 6 for the all-ones pointer.
  nexa::sLONG GetLook(const GCVI_Handler* painter) const;
  GCVI_Handler* GetScreenPainter() const { return fScreenPainter; }
  GCVI_Handler* GetPrinterPainter() const { return fPrinterPainter; }

  // The process's manager, made on first use.
  static VI_Manager* Get();
  // The painter of the screen that the settings ask for.
  static GCVI_Handler* NewScreenPainter();

 private:
  GCVI_Handler* fScreenPainter;
  GCVI_Handler* fPrinterPainter;
};

void CreateVIManager();
nexa::sLONG GetPainterLook(const GCVI_Handler* painter);
