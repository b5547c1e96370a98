#pragma once
// What printing a form page by page needs of the run that prints it: the page being filled (its
// frame, the position on it, beginning and ending pages), the interrupt flag, the printer's
// graphic context and the accumulated totals the areas read. The form runtime draws areas and
// ejects pages through it; the print manager's side (reports/PrintFormRecords) implements it.
#include <vector>

#include "platform/pictor/VRect.h"

namespace nexa {
class VGraphicContext;
}
class VPrintingFormContext;

class VPrintPageState {
 public:
  virtual ~VPrintPageState() = default;

  // --- the page ---
  // False when no page could be begun (printing then stops).
  virtual bool BeginPage() = 0;
  virtual void EndPage() = 0;
  // The pages printed so far reached the last page the print record asks for.
  virtual bool IsLastPageReached() const = 0;
  // The print error, when there is one, is reported (once) and interrupts printing.
  virtual void ReportPrintError() = 0;
  virtual bool IsInterrupted() const = 0;
  virtual void Interrupt() = 0;
  // The page's context, in page points from the frame's corner; null without a page.
  virtual nexa::VGraphicContext* GetGraphicContext() = 0;
  virtual void ProgressStep() {}

  // --- the accumulation of the run ---
  virtual bool HasAccumulatedItems() const { return false; }
  // The number of break levels of the run.
  virtual nexa::sLONG GetLevels() const { return 0; }
  virtual void SetCurrentLevel(nexa::sLONG) {}
  // While a page is ejected in the middle of a record the areas see the totals from before it.
  virtual void BeginEjection() {}
  virtual void EndEjection() {}

  // --- where printing is ---
  // The printable frame of the page; positions are measured from its top.
  nexa::VRect pageFrame;
  nexa::sLONG usableHeight = 0;
  nexa::sLONG position = 0;
  // Set while a footer is drawn; the rectangle of the area being drawn, in page coordinates.
  bool printingFooter = false;
  nexa::VRect printAreaRect;
  // One level per context being printed, the outermost first (a record's subform prints in a
  // nested context): its band and the space it keeps at the page's bottom.
  struct Level {
    VPrintingFormContext* context = nullptr;
    nexa::VRect band;
    nexa::sLONG reserved = 0;
    bool printedOnPage = false;
  };
  std::vector<Level> nesting;
  nexa::sLONG ReservedBelow() const {
    nexa::sLONG reserved = 0;
    for (const Level& level : nesting) reserved += level.reserved;
    return reserved;
  }
};
