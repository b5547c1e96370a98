#pragma once
// The host selectors of printing and of resource lists for plug-ins: the current print record,
// the portable print settings, the current printer, the print session taken and given back, the
// pages a plug-in prints, the quick report builder, the resource types and ids of a container
// and the host's resource files. Printing lies above the host: it installs what these selectors
// ask of it; without it they answer that printing is not available.
//
// A plug-in is a library of its own, with its own copy of the drawing layer: it cannot draw into
// the host's printing port, so it hands each page over as a picture (selector 580), which the
// host draws on a page of the session's document.
#include "platform/fundus/VString.h"
#include "plugins/sdk/QzPluginInterface.h"

struct HostPrintServices {
  QzHandle (*currentRecord)() = nullptr;  // the handle itself, null when there is none
  void (*pageSize)(int32_t* outWidth, int32_t* outHeight) = nullptr;  // the printable page, points
  QzHandle (*newSettingsBlock)() = nullptr;  // the 186-byte block of the current record, null when not made
  bool (*installSettingsBlock)(QzHandle block, bool validate) = nullptr;
  bool (*swapSettingsBlock)(QzHandle block) = nullptr;
  bool (*currentPrinter)(nexa::VString& outName) = nullptr;
  bool (*selectPrinter)(const nexa::VString& name) = nullptr;
  // The session goes back when no job runs and the calling process holds it; with closing, the
  // layer's printing is closed first.
  void (*releaseSession)(bool closing) = nullptr;
  // The calling process takes the session and opens printing, waiting while another process
  // holds it (with or without a job): 2 when the calling process's print job runs (the plug-in's
  // pages join it), 1 when it took the session now, 0 when it held it already, -1 when printing
  // could not be opened (the session is then not taken). outHolder: the process that held the
  // session before the call, 0 for none.
  int32_t (*openSession)(int32_t* outHolder) = nullptr;
  // One page of a plug-in: a picture in the drawing layer's stored form, drawn from the printable
  // page's corner; the print error is the answer (-50 for bytes that are no such picture, -1
  // when the calling process holds no session). A page that fails is closed all the same.
  int16_t (*printPage)(const void* picture, size_t size) = nullptr;
  // The session taken by the calling process only when no other process holds it: 0 then (held
  // already or taken now), else the holder's process number.
  int32_t (*claimIfFree)() = nullptr;
  // The resource file current right after printing was opened; 0 while it is not open.
  int32_t (*printingResFile)() = nullptr;
};
// Null forgets them.
void SetHostPrintServices(const HostPrintServices* services);

// The print job of the legacy toolbox (its own and a plug-in's): 556 exclusive (when printing
// installed no session of its own) and 558 shared acquire it (the block's longValue 'PJOB' grants; long1 reports a holder, flag set when it is
// the caller), 608 asks for the device context of a page the program prints (handle; error
// -1 when there is none), 554 the connection time-out of a process waiting in a print dialog.
struct HostLegacyPrintJob {
  void (*acquire)(bool exclusive, QzHostCallBlock& block) = nullptr;
  void (*pageContext)(QzHostCallBlock& block) = nullptr;
};
void SetHostLegacyPrintJob(const HostLegacyPrintJob* job);

// What the quick report builder selectors ask of the quick report. A builder reference is a
// handle the quick report makes and alone reads.
struct HostQuickReportServices {
  QzHandle (*newBuilder)(int32_t table) = nullptr;  // null when not made
  QzHandle (*newBuilderFromReport)(const void* data, int32_t size) = nullptr;
  // Nothing for a reference the quick report did not make.
  void (*addFieldColumn)(QzHandle builder, int32_t table, int32_t field, bool listed) = nullptr;
  // The builder and its reference gone; false (nothing done) for a reference it did not make.
  bool (*disposeBuilder)(QzHandle builder) = nullptr;
  // The report of the builder over the selection of the table (0: the calling process's default
  // table) as text, a tab between cells and a carriage return after each line; 0, or 4001 for a
  // reference it did not make or a table there is not.
  int16_t (*builderText)(QzHandle builder, int32_t table, nexa::VString& outText) = nullptr;
  // A setting by its four-character code (HIDE, SHOW, REPT, STAT, TITL) with its three values and
  // title; false, nothing changed, for a reference, code, row, column or statistic there is not.
  bool (*builderSetting)(QzHandle builder, int32_t code, int32_t first, int32_t second, int32_t third,
                         const nexa::VString& title) = nullptr;
};
void SetHostQuickReportServices(const HostQuickReportServices* services);

// True when the selector is one of these (the block then holds the answer); unicode is the
// Unicode block the call came with, null on the legacy path.
bool DispatchPrintSelector(int16_t selector, QzHostCallBlock* block, QzHostCallBlockUni* unicode);
