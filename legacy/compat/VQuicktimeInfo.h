#pragma once
// What the toolbox's inspector shows of QuickTime: the state, the importer and exporter
// catalogues, each entry and its lists. Diagnostic only: nothing here changes what the program
// does. The trace dumps go to the program's trace routine, which writes nothing in this system.
#include <vector>

#include "platform/fundus/IWatchable.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

// The root view: "version", then the importer and exporter catalogues while QuickTime runs.
class VQuicktimeInfo : public nexa::VObject, public nexa::IWatchable_Base {
 public:
  VQuicktimeInfo() : IWatchable_Base("VQuicktimeInfo") {}
  nexa::sLONG CountWatchRows() const override;
  void GetWatchName(nexa::sLONG row, nexa::VString& out) const override;
  void GetWatchValue(nexa::sLONG row, nexa::VString& out) const override;
  void GetWatchChild(nexa::sLONG row, bool& outEditable, nexa::IWatchable_Base*& outChild) override;
};

// A view over a list kept by someone else (null: no list, no rows): row 0 names the view and
// counts the elements, then one row an element.
class xOsTypeVectorWatch : public nexa::VObject, public nexa::IWatchable_Base {
 public:
  xOsTypeVectorWatch(const nexa::VString& name, const std::vector<nexa::OsType>* list)
      : IWatchable_Base("xOsTypeVectorWatch"), fList(list), fName(name) {}
  void SetList(const std::vector<nexa::OsType>* list) { fList = list; }
  nexa::sLONG CountWatchRows() const override;
  void GetWatchName(nexa::sLONG row, nexa::VString& out) const override;
  void GetWatchValue(nexa::sLONG row, nexa::VString& out) const override;

 private:
  const std::vector<nexa::OsType>* fList;
  nexa::VString fName;
};

class xVStringVectorWatch : public nexa::VObject, public nexa::IWatchable_Base {
 public:
  xVStringVectorWatch(const nexa::VString& name, const std::vector<nexa::VString>* list)
      : IWatchable_Base("xVStringVectorWatch"), fList(list), fName(name) {}
  void SetList(const std::vector<nexa::VString>* list) { fList = list; }
  nexa::sLONG CountWatchRows() const override;
  void GetWatchName(nexa::sLONG row, nexa::VString& out) const override;
  void GetWatchValue(nexa::sLONG row, nexa::VString& out) const override;

 private:
  const std::vector<nexa::VString>* fList;
  nexa::VString fName;
};

// The program's trace routine: takes a line and writes it nowhere.
void TraceQuickTimeLine(const nexa::VString& line);

// One "flag : NAME = BIT" line for each named movie import or export component flag set in the
// flags, in QuickTime's order (pairs sharing a bit give both names), sent to the trace.
std::vector<nexa::VString> GetComponentFlagTraceLines(nexa::uLONG flags);
void TraceComponentFlags(nexa::uLONG flags);
// The same line for one flag, when every bit of it is set.
void TraceComponentFlag(nexa::uLONG flags, const char* name, nexa::uLONG bit);
