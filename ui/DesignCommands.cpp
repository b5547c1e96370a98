#include "ui/DesignCommands.h"

#include <cstring>
#include <iterator>

using nexa::sLONG;
using nexa::sWORD;
using nexa::uLONG;

namespace {

// Sorted by menu id, then item.
const DesignCommand kCommands[] = {
    {105, 1, "DisplayInheritedForm", 0, 0},
    {105, 2, "DisplayMasterPage", 0, 0},
    {105, 4, "DisplayPaper", 0, 0},
    {105, 5, "DisplayRulers", 0, 0},
    {105, 6, "DisplayMarkers", 0, 0},
    {105, 7, "DisplayMarkerLabels", 0, 0},
    {105, 8, "DisplayLimits", 0, 0},
    {106, 1, "GotoPage0", 0, 0},
    {106, 2, "GotoPage1", 0, 0},
    {109, 1, "AlignLeft", 0, 0},
    {109, 2, "AlignRight", 0, 0},
    {109, 3, "AlignTop", 0, 0},
    {109, 4, "AlignBottom", 0, 0},
    {109, 5, "CenterHorizontally", 0, 0},
    {109, 6, "CenterVertically", 0, 0},
    {109, 8, "DistributeVertically", 0, 0},
    {109, 9, "DistributeHorizontally", 0, 0},
    {109, 11, "Alignment", 0, 0},
    {141, 1, "NewDatabase", QzCode("NWDB"), 0},
    {141, 2, nullptr, QzCode("NDXD"), 0},
    {141, 4, "NewDataFile", QzCode("NwDf"), 0},
    {141, 5, "NewObjectLibrary", QzCode("CROL"), 0},
    {141, 7, "NewTable", QzCode("NWTA"), 0},
    {141, 8, "NewForm", QzCode("NWFM"), 0},
    {141, 9, "NewMethod", QzCode("NWMT"), 0},
    {142, 1, "OpenDatabase", QzCode("OPEN"), 0},
    {142, 2, "OpenRemoteDatabase", QzCode("OPNR"), 0},
    {142, 4, "OpenDataFile", QzCode("OpDF"), 0},
    {142, 5, "OpenObjectLibrary", QzCode("OPOL"), 0},
    {142, 7, "OpenForm", QzCode("OPFM"), 0},
    {142, 8, "OpenMethod", QzCode("OPMT"), 0},
    {143, 1, "ClearOpenRecent", 0, 0},
    {151, 1, "Find", QzCode("mFND"), 0},
    {151, 2, "FindNext", QzCode("mFNT"), 0},
    {151, 3, "FindPrevious", QzCode("mFPR"), 0},
    {151, 4, "FindSame", QzCode("mFSN"), 0},
    {151, 5, "FindSamePrevious", QzCode("mFSP"), 0},
    {151, 6, nullptr, QzCode("mBAL"), 0},
    {151, 8, "Replace", QzCode("mREP"), 0},
    {151, 9, "ReplaceNext", QzCode("mRNX"), 0},
    {151, 10, "ReplacePrevious", QzCode("mRPR"), 0},
    {151, 11, nullptr, QzCode("mRAL"), 0},
    {161, 1, "ExplorerHome", QzCode("EXPH"), 0},
    {161, 2, "ExplorerTables", QzCode("EXPT"), 0},
    {161, 3, "ExplorerForms", QzCode("EXPF"), 0},
    {161, 4, "ExplorerMethods", QzCode("EXPM"), 0},
    {161, 5, "ExplorerCommands", QzCode("EXPC"), 0},
    {161, 6, "ExplorerConstants", QzCode("EXPO"), 0},
    {161, 7, "ExplorerComponents", QzCode("EXPP"), 0},
    {161, 8, "ExplorerTrash", QzCode("EXPA"), 0},
    {161, 10, "StartExplorer", QzCode("EXPL"), 0},
    {162, 1, "ToolboxUsers", QzCode("TXUS"), 0},
    {162, 2, "ToolboxUserGroup", QzCode("TXUG"), 0},
    {162, 3, "ToolboxMenus", QzCode("TXME"), 0},
    {162, 4, "ToolboxPictLib", QzCode("TXPL"), 0},
    {162, 5, "ToolboxHelpMessage", QzCode("TXHM"), 0},
    {162, 6, "ToolboxLists", QzCode("TXLI"), 0},
    {162, 7, "ToolboxStylesheets", QzCode("TXSH"), 0},
    {162, 8, "ToolboxFilters", QzCode("TXFI"), 0},
    {162, 9, nullptr, QzCode("TXRE"), 0},
    {162, 11, "StartToolBox", QzCode("TXST"), 0},
    {164, 1, "StructureSettings", QzCode("DBST"), 0},
    {164, 2, "UserSettings", QzCode("DBST"), 1},
    {173, 1, "ImportFromFile", QzCode("ImDA"), 0},
    {173, 2, "ImportFromODBC", QzCode("ImOD"), 0},
    {174, 1, "ExportToFile", QzCode("ExDA"), 0},
    {174, 2, "ExportToODBC", QzCode("ExOD"), 0},
    {174, 3, "ExportStructureToXML", QzCode("EXDX"), 0},
    {174, 4, "ExportStructureToHTML", QzCode("EXDH"), 0},
    {174, 5, "ExportStructurePseudoResources", QzCode("EXPR"), 0},
    {181, 1, "Query", QzCode("QURY"), 0},
    {181, 2, "QueryByExample", QzCode("QYBE"), 0},
    {181, 3, "QueryAndModify", QzCode("QYMD"), 0},
    {181, 4, "QueryByFormula", QzCode("QYBF"), 0},
    {184, 1, "MethodBookmarksToggle", QzCode("mBMT"), 0},
    {184, 2, "MethodBookmarksRemoveAll", QzCode("mBRA"), 0},
    {184, 3, "MethodBookmarksGotoNext", QzCode("mNBM"), 0},
    {184, 4, "MethodBookmarksGotoPrevious", QzCode("mPBM"), 0},
    {186, 1, "MethodFoldSelection", QzCode("mFLD"), 0},
    {186, 2, "MethodUnfoldSelection", QzCode("mUFL"), 0},
    {186, 4, "MethodFoldCurrentLevel", QzCode("mFCL"), 0},
    {186, 5, "MethodUnfoldCurrentLevel", QzCode("mUFC"), 0},
    {186, 7, "MethodFoldAll", QzCode("mFAL"), 0},
    {186, 8, "MethodUnfoldAll", QzCode("mUFA"), 0},
    {189, 1, "MethodViewLists", QzCode("mVLS"), 0},
    {189, 2, "MethodViewLineNumbers", QzCode("mVLN"), 0},
    {189, 3, "MethodViewWhiteSpaces", QzCode("mVIN"), 0},
    {189, 5, "MethodViewBiggerFont", QzCode("mBFN"), 0},
    {189, 6, "MethodViewSmallerFont", QzCode("mSFN"), 0},
    {190, 1, "MethodCaseUpperCase", QzCode("mUPC"), 0},
    {190, 2, "MethodCaseLowerCase", QzCode("mLWC"), 0},
    {190, 3, "MethodCasecamelCase", QzCode("mcMC"), 0},
    {190, 4, "MethodCaseCamelCase", QzCode("mCMC"), 0},
    {256, 1, "EditExportFilter", 0, 0},
    {256, 2, "EditImportFilter", 0, 0},
    {288, 1, "MoveToFront", 0, 0},
    {288, 2, "MoveToBack", 0, 0},
    {288, 3, "UpOneLevel", 0, 0},
    {288, 4, "DownOneLevel", 0, 0},
    {288, 6, "Group", 0, 0},
    {288, 7, "UnGroup", 0, 0},
    {288, 9, "Link", 0, 0},
    {288, 10, "UnLink", 0, 0},
    {288, 12, "Align", 0, 0},
    {288, 14, "DuplicateOnMatrix", 0, 0},
    {288, 15, "DuplicateMany", 0, 0},
    {288, 16, "IncrementVarName", 0, 0},
    {288, 18, "ShowFormat", 0, 0},
    {288, 19, "ShowResource", 0, 0},
    {288, 20, "ShowName", 0, 0},
    {288, 22, "ObjectMethod", 0, 0},
    {288, 23, "ClearObjectMethod", 0, 0},
    {288, 27, "ClearCustomTemplates", 0, 0},
    {289, 1, "EntryOrder", 0, 0},
    {289, 2, "PropertyList", 0, 0},
    {289, 3, "FormMethod", 0, 0},
    {289, 4, "ViewList", 0, 0},
    {289, 6, "FormScaling", 0, 0},
    {289, 7, "RulerDefinition", 0, 0},
    {289, 8, "TurnGridOn", 0, 0},
    {289, 11, "AddPage", 0, 0},
    {289, 12, "InsertPage", 0, 0},
    {289, 13, "DeletePage", 0, 0},
    {289, 16, "ExportForm", 0, 0},
    {289, 17, "ImportForm", 0, 0},
    {300, 1, "MethodGotoDefinition", QzCode("mGTD"), 0},
    {300, 2, "MethodSearchReferences", QzCode("mSRF"), 0},
    {300, 3, "MethodSearchCallers", QzCode("mSCA"), 0},
    {300, 4, "MethodGotoLine", QzCode("mGLD"), 0},
    {300, 6, "MethodComment", QzCode("mCMT"), 0},
    {300, 7, "MethodSwap", QzCode("mSWP"), 0},
    {300, 9, "MethodSelectBlock", QzCode("mSEB"), 0},
    {300, 10, "MethodStartOfBlock", QzCode("mSOB"), 0},
    {300, 11, "MethodEndOfBlock", QzCode("mEOB"), 0},
    {300, 13, "MethodMoveUp", QzCode("mLUP"), 0},
    {300, 14, "MethodMoveDown", QzCode("mLDO"), 0},
    {300, 16, "MethodNextError", QzCode("mNXT"), 0},
    {300, 17, "MethodPreviousError", QzCode("mPRV"), 0},
    {300, 26, "MethodSaveAsTemplate", QzCode("mSAT"), 0},
    {300, 27, "MethodImportMethod", QzCode("mIMP"), 0},
    {300, 28, "MethodExportMethod", QzCode("mEXP"), 0},
    {300, 30, "MethodProperties", QzCode("mPRP"), 0},
    {401, 1, "OpenMonitor", QzCode("OpMo"), 0},
    {1400, 5, "CloseDatabase", QzCode("CLOZ"), 0},
    {1400, 6, "CloseEditor", QzCode("CLOS"), 0},
    {1400, 7, "CloseAllEditor", QzCode("cALL"), 0},
    {1400, 8, "SaveEditor", QzCode("SAVE"), 0},
    {1400, 9, "SaveAllEditor", QzCode("sALL"), 0},
    {1400, 10, "Revert", QzCode("REVT"), 0},
    {1400, 12, "FlushDataBuffers", QzCode("FLSH"), 0},
    {1400, 13, "BackupData", QzCode("bckp"), 0},
    {1400, 14, "RestoreBackup", QzCode("rsbk"), 0},
    {1400, 19, "PageSetup", QzCode("PGST"), 0},
    {1400, 20, "Print", QzCode("PRNT"), 0},
    {1400, 22, "Quit", QzCode("QUIT"), -2},
    {1500, 1, "Undo", QzCode("UNDO"), 0},
    {1500, 2, "Redo", QzCode("REDO"), 0},
    {1500, 4, "Cut", QzCode("CUT "), 0},
    {1500, 5, "Copy", QzCode("COPY"), 0},
    {1500, 6, "Paste", QzCode("PAST"), 0},
    {1500, 7, "Clear", QzCode("CLER"), 0},
    {1500, 8, "SelectAll", QzCode("SLAL"), 0},
    {1500, 9, "Duplicate", QzCode("DUPL"), 0},
    {1500, 11, "FindGlobal", QzCode("GBSR"), 0},
    {1500, 12, "FindUnusedGlobal", QzCode("SUGO"), 0},
    {1500, 13, "FindUnusedLocal", QzCode("SULV"), 0},
    {1500, 16, "ShowClipboard", QzCode("CLIP"), 0},
    {1500, 18, "Preferences", QzCode("PREF"), 0},
    {1501, 1, nullptr, QzCode("DSMD"), 0},
    {1501, 2, nullptr, QzCode("USMD"), 0},
    {1502, 1, "TestApplication", QzCode("TSAP"), 0},
    {1502, 3, "ExecuteMethod", QzCode("EXEM"), 0},
    {1502, 4, "RuntimeExplorer", QzCode("REXP"), 0},
    {1502, 6, "StartStopWebServer", QzCode("WEBS"), 0},
    {1502, 7, "TestWebServer", QzCode("WEBT"), 0},
    {1502, 8, "StartStopSQLServer", QzCode("SQLS"), 0},
    {1502, 10, "StartInterpreted", QzCode("RSIN"), 0},
    {1502, 11, "StartCompiled", QzCode("RSCP"), 0},
    {1600, 3, "StructWindow", QzCode("STRC"), 0},
    {1600, 4, "OpenStandardObjectLib", QzCode("OPOL"), 1},
    {1600, 6, "SoapWizard", QzCode("SPWZ"), 0},
    {1600, 8, "CompilationWindow", QzCode("CPWD"), 0},
    {1600, 9, "StartCompilation", QzCode("StCp"), 0},
    {1600, 10, "BuildApp", QzCode("BDAP"), 0},
    {1600, 12, "DatabaseSettings", QzCode("DBST"), 0},
    {1601, 1, "MinimizeWindow", QzCode("WMIN"), 0},
    {1601, 2, "MinimizeAllWindow", QzCode("WMIA"), 0},
    {1601, 4, "BringAllToFront", QzCode("WBAF"), 0},
    {1601, 5, "ArrangeInFront", QzCode("WAIF"), 0},
    {1704, 1, "DialUndo", 0, 0},
    {1704, 2, "DialRedo", 0, 0},
    {1704, 4, "DialCut", 0, 0},
    {1704, 5, "DialCopy", 0, 0},
    {1704, 6, "DialPaste", 0, 0},
    {1704, 7, "DialClear", 0, 0},
    {1704, 8, "DialSelectAll", 0, 0},
    {1800, 1, "CurrentTable", QzCode("CuTb"), 0},
    {1800, 3, "TableList", QzCode("STCH"), 0},
    {1800, 5, "NewRecord_InList", QzCode("NREC"), 0},
    {1800, 6, "NewRecord_InPage", QzCode("NRIP"), 0},
    {1800, 7, "ModifyRecord_InPage", QzCode("RCMR"), 0},
    {1800, 8, "DeleteRecordsSelection", QzCode("DRiS"), 0},
    {1800, 10, "ShowAll", QzCode("SALL"), 0},
    {1800, 11, "ShowSubset", QzCode("SUBT"), 0},
    {1800, 14, "OrderBy", QzCode("ORDR"), 0},
    {1800, 16, "ApplyFormula", QzCode("AFOR"), 0},
    {1801, 1, "QuickReport", QzCode("RPRT"), 0},
    {1801, 2, "Labels", QzCode("LBLS"), 0},
    {1801, 3, "SecurityCenter", QzCode("DATT"), 0},
};

}  // namespace

const DesignCommand* GetDesignCommands(size_t& count) {
  count = std::size(kCommands);
  return kCommands;
}

const DesignCommand* FindDesignCommand(sWORD menuID, sWORD item) {
  for (const DesignCommand& c : kCommands)
    if (c.menuID == menuID && c.item == item) return &c;
  return nullptr;
}

const DesignCommand* FindDesignCommandByName(const char* name) {
  if (!name) return nullptr;
  for (const DesignCommand& c : kCommands)
    if (c.name && std::strcmp(c.name, name) == 0) return &c;
  return nullptr;
}

sLONG CountDesignCommandNames() {
  sLONG n = 0;
  for (const DesignCommand& c : kCommands) n += c.name != nullptr;
  return n;
}

const DesignCommand* FindDesignCommandForAction(uLONG action) {
  if (action == 0) return nullptr;
  for (const DesignCommand& c : kCommands)
    if (c.action == action) return &c;
  return nullptr;
}

uLONG GetActionCodeForNumber(sLONG number) {
  static const struct {
    sLONG number;
    uLONG code;
  } kCodes[] = {{17, QzCode("UNDO")}, {18, QzCode("CUT ")}, {19, QzCode("COPY")}, {20, QzCode("PAST")},
                {21, QzCode("CLER")}, {22, QzCode("SLAL")}, {23, QzCode("CLIP")}, {27, QzCode("QUIT")},
                {31, QzCode("REDO")}, {32, QzCode("PREF")}, {34, QzCode("DUPL")}};
  for (const auto& c : kCodes)
    if (c.number == number) return c.code;
  return 0;
}
