// Block folding and structure errors: one pass over the line kinds colouring stored, giving each
// line its nesting level and each block its fold range, and marking the keywords that do not fit.
#include <string>
#include <vector>

#include "app/base/VQzLocalizationManager.h"
#include "design/methodeditor/VLegacyLanguageSyntax.h"
#include "language/interpreter/TokenLine.h"

using namespace nexa;

namespace {

// Error kinds; the text of each is the localized "foldingErrors" of (kind - 41).
enum : sLONG {
  kIfNotClosed = 42,
  kSecondElse = 43,
  kElseOfOpenIf = 45,
  kElseOutside = 46,
  kEndIfOutside = 47,
  kForOpen = 48,
  kEndForOutside = 49,
  kBeginSQLOpen = 50,
  kEndSQLOutside = 51,
  kWhileOpen = 52,
  kEndWhileOutside = 53,
  kRepeatOpen = 54,
  kUntilOutside = 55,
  kCaseOpen = 56,
  kEndCaseOutside = 57,
  kBranchOutside = 59,
  kBranchAfterElse = 60,
};
// The text of statements between a Case of and its first branch.
constexpr sLONG kStatementBeforeBranchKey = 17;

VString FoldingErrorText(sLONG key) {
  VString text;
  GetLocalizedStringByKeyString(VString(("foldingErrors" + std::to_string(key)).c_str()), text);
  return text;
}

struct Opening {
  sLONG level;
  sLONG line;
};
struct IfBlock {
  sLONG level;
  sLONG line;
  bool elseSeen = false;
  sLONG elseLine = -1;
};
struct CaseBlock {
  sLONG level = 0;
  bool elseSeen = false;
  bool branchOpen = false;
  std::vector<sLONG> lines;  // the Case of line, then the open branch or Else line
};

class FoldingPass {
 public:
  FoldingPass(VLegacyLanguageSyntax& syntax, ICodeEditorDocument& document) : fSyntax(syntax), fDoc(document) {}

  // True when SQL text was found outside a block: turned into statements, the pass runs again.
  bool Run();

 private:
  sLONG Kind(sLONG line) const { return fDoc.GetLineKind(line); }
  void MarkError(sLONG line, sLONG kind) {
    fDoc.SetLineKind(line, kind);
    fDoc.SetLineErrorText(line, FoldingErrorText(kind - 41));
    fDoc.SetLineClosingText(line, VString());
  }
  void SetKind(sLONG line, sLONG kind) {
    const sLONG now = Kind(line);
    if (now >= VLegacyLanguageSyntax::kFirstErrorKind && now <= VLegacyLanguageSyntax::kLastErrorKind)
      fDoc.SetLineErrorText(line, VString());
    fDoc.SetLineClosingText(line, VString());
    fDoc.SetLineKind(line, kind);
  }
  // The lines after the opening line up to the current one fold under it.
  void FoldToHere(sLONG opening) { fDoc.SetFoldRange(opening, fLine - opening); }
  void Close(sLONG opening) {
    fDoc.SetLineFoldMarker(opening, true, false, false);
    VString text;
    fDoc.GetLineText(fLine, text);
    fDoc.SetLineClosingText(opening, text);
  }
  void CloseBranch(CaseBlock& block, bool branchFlag) {
    const sLONG branch = block.lines.back();
    block.lines.pop_back();
    if (fLine - branch - 1 > 0) {
      fDoc.SetFoldRange(branch, fLine - branch - 1);
      fDoc.SetLineFoldMarker(branch, true, false, branchFlag);
    }
  }
  template <typename Block>
  bool Matches(const std::vector<Block>& stack) const {
    return !stack.empty() && stack.back().level == fLevel;
  }
  void Open(std::vector<Opening>& stack, sLONG errorKind) {
    fDoc.SetLineLevel(fLine, fLevel);
    MarkError(fLine, errorKind);
    ++fLevel;
    stack.push_back({fLevel, fLine});
  }
  void CloseLoop(std::vector<Opening>& stack, sLONG openKind, sLONG closeKind, sLONG errorKind) {
    if (!Matches(stack)) {
      fDoc.SetLineLevel(fLine, fLevel);
      MarkError(fLine, errorKind);
      return;
    }
    --fLevel;
    const sLONG opening = stack.back().line;
    stack.pop_back();
    fDoc.SetLineLevel(fLine, fLevel);
    SetKind(fLine, closeKind);
    FoldToHere(opening);
    SetKind(opening, openKind);
    Close(opening);
  }
  void Else();
  void EndIf();
  void CaseOf();
  void Branch();
  void EndCase();
  void SQLLine(bool& restart);
  void Finish();

  VLegacyLanguageSyntax& fSyntax;
  ICodeEditorDocument& fDoc;
  sLONG fLevel = 0;
  sLONG fLine = 0;
  bool fInSQL = false;
  sLONG fSQLLine = -1;
  std::vector<IfBlock> fIfs;
  std::vector<Opening> fWhiles, fFors, fRepeats;
  std::vector<CaseBlock> fCases;
};

void FoldingPass::Else() {
  if (Matches(fIfs)) {
    IfBlock& block = fIfs.back();
    fDoc.SetLineLevel(fLine, fLevel - 1);
    if (block.elseSeen) {
      MarkError(fLine, kSecondElse);
      return;
    }
    fDoc.SetFoldRange(block.line, fLine - block.line - 1);
    block.elseSeen = true;
    block.elseLine = fLine;
    SetKind(fLine, kTokenElse);
    return;
  }
  if (Matches(fCases)) {
    CaseBlock& block = fCases.back();
    if (block.branchOpen) {
      CloseBranch(block, false);
      block.branchOpen = false;
    }
    fDoc.SetLineLevel(fLine, fLevel - 1);
    if (block.elseSeen) {
      MarkError(fLine, kSecondElse);
      return;
    }
    block.elseSeen = true;
    SetKind(fLine, kTokenElse);
    block.lines.push_back(fLine);
    return;
  }
  fDoc.SetLineLevel(fLine, fLevel);
  MarkError(fLine, kElseOutside);
}

void FoldingPass::EndIf() {
  if (!Matches(fIfs)) {
    fDoc.SetLineLevel(fLine, fLevel);
    MarkError(fLine, kEndIfOutside);
    return;
  }
  --fLevel;
  fDoc.SetLineLevel(fLine, fLevel);
  SetKind(fLine, kTokenEndIf);
  VString closing;
  fDoc.GetLineText(fLine, closing);
  const IfBlock block = fIfs.back();
  fIfs.pop_back();
  if (block.elseSeen) {
    SetKind(block.elseLine, kTokenElse);
    fDoc.SetLineLevel(block.elseLine, fLevel);
    FoldToHere(block.elseLine);
    fDoc.SetLineFoldMarker(block.elseLine, true, true, false);
    fDoc.SetLineClosingText(block.elseLine, closing);
    fDoc.SetLineFoldMarker(block.line, true, false, false);
  } else {
    FoldToHere(block.line);
    fDoc.SetLineFoldMarker(block.line, true, false, false);
    fDoc.SetLineClosingText(block.line, closing);
  }
}

void FoldingPass::CaseOf() {
  fDoc.SetLineLevel(fLine, fLevel);
  MarkError(fLine, kCaseOpen);
  fLevel += 2;
  CaseBlock block;
  block.level = fLevel;
  block.lines.push_back(fLine);
  fCases.push_back(std::move(block));
}

void FoldingPass::Branch() {
  if (!Matches(fCases)) {
    fDoc.SetLineLevel(fLine, fLevel);
    MarkError(fLine, kBranchOutside);
    return;
  }
  CaseBlock& block = fCases.back();
  fDoc.SetLineLevel(fLine, fLevel - 1);
  if (block.branchOpen)
    CloseBranch(block, true);
  else
    block.branchOpen = true;
  if (block.elseSeen) {
    MarkError(fLine, kBranchAfterElse);
    block.branchOpen = false;
  } else {
    SetKind(fLine, kTokenCaseBranch);
    block.lines.push_back(fLine);
  }
}

void FoldingPass::EndCase() {
  if (!Matches(fCases)) {
    fDoc.SetLineLevel(fLine, fLevel);
    MarkError(fLine, kEndCaseOutside);
    return;
  }
  CaseBlock block = std::move(fCases.back());
  fCases.pop_back();
  if (block.branchOpen) CloseBranch(block, true);
  if (block.elseSeen) CloseBranch(block, true);
  fLevel -= 2;
  fDoc.SetLineLevel(fLine, fLevel);
  const sLONG opening = block.lines.front();
  FoldToHere(opening);
  SetKind(opening, kTokenCaseOf);
  SetKind(fLine, kTokenEndCase);
  Close(opening);
}

bool FoldingPass::Run() {
  bool restart = false;
  const sLONG count = fDoc.GetLineCount();
  const VString beforeBranch = FoldingErrorText(kStatementBeforeBranchKey);
  for (fLine = 0; fLine < count; ++fLine) {
    const sLONG kind = Kind(fLine);
    bool scanCase = false;
    if (fInSQL) {
      if (kind == kTokenEndSQL || kind == kEndSQLOutside) {
        --fLevel;
        fInSQL = false;
        SetKind(fLine, kTokenEndSQL);
        FoldToHere(fSQLLine);
        SetKind(fSQLLine, kTokenBeginSQL);
        Close(fSQLLine);
      } else if (kind != VLegacyLanguageSyntax::kSQLLineKind) {
        SetKind(fLine, VLegacyLanguageSyntax::kSQLLineKind);
        fSyntax.ColorizeLine(fDoc, fLine, false);
      }
      fDoc.SetLineLevel(fLine, fLevel);
    } else {
      switch (kind) {
        case kTokenWhile: case kWhileOpen:
          Open(fWhiles, kWhileOpen);
          break;
        case kTokenEndWhile: case kEndWhileOutside:
          CloseLoop(fWhiles, kTokenWhile, kTokenEndWhile, kEndWhileOutside);
          break;
        case kTokenIf: case kIfNotClosed:
          fDoc.SetLineLevel(fLine, fLevel);
          ++fLevel;
          fIfs.push_back({fLevel, fLine});
          if (kind == kIfNotClosed) SetKind(fLine, kTokenIf);
          break;
        case kTokenElse: case kSecondElse: case 44: case kElseOfOpenIf: case kElseOutside:
          Else();
          break;
        case kTokenEndIf: case kEndIfOutside:
          EndIf();
          break;
        case kTokenCaseOf: case kCaseOpen:
          CaseOf();
          scanCase = true;
          break;
        case kTokenCaseBranch: case kBranchOutside: case kBranchAfterElse:
          Branch();
          break;
        case kTokenEndCase: case kEndCaseOutside:
          EndCase();
          break;
        case kTokenFor: case kForOpen:
          Open(fFors, kForOpen);
          break;
        case kTokenEndFor: case kEndForOutside:
          CloseLoop(fFors, kTokenFor, kTokenEndFor, kEndForOutside);
          break;
        case kTokenRepeat: case kRepeatOpen:
          Open(fRepeats, kRepeatOpen);
          break;
        case kTokenUntil: case kUntilOutside:
          CloseLoop(fRepeats, kTokenRepeat, kTokenUntil, kUntilOutside);
          break;
        case kTokenBeginSQL: case kBeginSQLOpen:
          fDoc.SetLineLevel(fLine, fLevel);
          MarkError(fLine, kBeginSQLOpen);
          ++fLevel;
          fInSQL = true;
          fSQLLine = fLine;
          break;
        case kTokenEndSQL: case kEndSQLOutside:
          fDoc.SetLineLevel(fLine, fLevel);
          MarkError(fLine, kEndSQLOutside);
          break;
        case VLegacyLanguageSyntax::kSQLLineKind:
          fDoc.SetLineLevel(fLine, fLevel);
          SetKind(fLine, 0);
          fSyntax.ColorizeLine(fDoc, fLine, false);
          restart = true;
          break;
        default:
          fDoc.SetLineLevel(fLine, fLevel);
          break;
      }
    }
    fDoc.SetLineFoldMarker(fLine, false, false, false);
    fDoc.SetFoldRange(fLine, 0);
    if (!scanCase) continue;
    // The statements before the first branch belong to no branch.
    while (fLine + 1 < count) {
      switch (Kind(fLine + 1)) {
        case kTokenEndOfLine: case kTokenElse: case kTokenCaseBranch: case kTokenEndCase: case kTokenComment:
        case kSecondElse: case kEndCaseOutside: case kBranchOutside: case kBranchAfterElse:
          break;
        default:
          ++fLine;
          fDoc.SetLineFolded(fLine, false);
          fDoc.SetFoldRange(fLine, 0);
          fDoc.SetLineFoldMarker(fLine, false, false, false);
          fDoc.SetLineLevel(fLine, fLevel);
          fDoc.SetLineErrorText(fLine, beforeBranch);
          continue;
      }
      break;
    }
  }
  Finish();
  return restart;
}

void FoldingPass::Finish() {
  if (fInSQL) MarkError(fSQLLine, kBeginSQLOpen);
  for (const IfBlock& block : fIfs) {
    if (block.elseSeen)
      MarkError(block.elseLine, kElseOfOpenIf);
    else if (Kind(block.line) == kTokenIf)
      MarkError(block.line, kIfNotClosed);
  }
}

}  // namespace

void VLegacyLanguageSyntax::ComputeFolding(ICodeEditorDocument& document) {
  // A pass turns the SQL text it finds outside a block into statements, so the next one finds
  // none; the bound only guards against a parser that keeps answering SQL text.
  for (int pass = 0; pass < 4; ++pass)
    if (!FoldingPass(*this, document).Run()) break;
  if (fSQL) fSQL->ComputeFolding(document);
}
