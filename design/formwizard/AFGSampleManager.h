#pragma once
// The store of the wizard's samples: the built-in ones of the dialog database (positive ids) and
// the user's own, pseudo-resources of the host database listed by an index record (their ids
// stored negated). Also the screen sizes offered for screen forms, the form-style groups and the
// wizard's remembered choices.
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

// The resource types of the sample kinds: 1 page screen, 2 list screen, 3 page print, 4 list
// print, 5 and 6 kept by the store only; 0 for any other kind.
nexa::OsType SampleTypeOfKind(nexa::sLONG kind);
// The client area of a window of that outer size: the window's chrome taken off, no side below
// 50. Nothing changes unless both are positive.
void ReduceToUsableSize(nexa::sWORD& width, nexa::sWORD& height);

// The user samples' index: 'FGS#' 128, a 16-bit count, then 36-byte entries (kind, id negated,
// the name as a length-prefixed string in 32 bytes).
constexpr nexa::sLONG kSampleIndexID = 128;
constexpr size_t kSampleIndexEntrySize = 36;

class AFGSampleManager : public nexa::VObject {
 public:
  ~AFGSampleManager() override = default;

  // Whether an index is held: the stored one, or a new empty one (stored when the host database
  // can be written). With reload the one held is read again.
  bool LoadIndex(bool reload);
  // The position-th sample of a kind (from 1): the built-in ones first, in their resource
  // order, then the user's in index order.
  bool GetSampleInfo(nexa::sLONG kind, nexa::sLONG position, nexa::sLONG& outID, nexa::VString& outName);
  nexa::sLONG CountSamples(nexa::sLONG kind);
  // The sample record, its id written into word 4; false when it is missing (a user sample
  // whose record or index entry is gone is taken out of the index).
  bool LoadSample(nexa::sLONG kind, nexa::sLONG id, nexa::VString& outName, bool& outBuiltIn,
                  std::vector<nexa::uBYTE>& outRecord);
  // A new index entry (the name cut to 31 characters); false when it cannot be stored.
  bool AddIndexEntry(nexa::sLONG kind, nexa::sLONG id, const nexa::VString& name);
  // Deletes a user sample (negative id), its own style set and its index entry; a built-in id
  // does nothing.
  void DeleteSample(nexa::sLONG kind, nexa::sLONG id);
  // The usable size of the position-th screen size (from 1); 640 x 480 less the chrome when
  // there is no such entry.
  void GetScreenSize(nexa::sLONG position, nexa::sWORD& outHeight, nexa::sWORD& outWidth) const;
  // The first entry of that usable size (any height for 0); 0 when none is.
  nexa::sLONG FindScreenSize(nexa::sWORD height, nexa::sWORD width) const;
  std::vector<nexa::VString> GetScreenSizeNames() const;

  const std::vector<nexa::uBYTE>& GetIndex() const { return fIndex; }

 private:
  bool WriteIndex();
  nexa::sWORD CountIndexEntries() const;

  bool fIndexLoaded = false;
  std::vector<nexa::uBYTE> fIndex;
};

// The store for the time of a wizard session: a new one replaces the last.
AFGSampleManager* CreateSampleManager();
AFGSampleManager* GetSampleManager();
void DeleteSampleManager();

// The remembered choices ('FGdf' 851 of the host database): a word not used here, then the sample
// chosen for each kind 1 to 6; in memory followed by the current kind (1 at first) and a zero.
struct WizardDefaults {
  nexa::sWORD words[7] = {861, 863, 861, 861, 861, 861, 861};
  nexa::sWORD currentKind = 1;
  nexa::sWORD reserved = 0;
  nexa::sWORD SampleOfKind(nexa::sLONG kind) const { return kind >= 1 && kind <= 6 ? words[kind] : 0; }
};
constexpr nexa::sLONG kWizardDefaultsID = 851;
// 0; -2 when nothing is stored, -3 when what is stored is shorter than the 14 bytes (then the
// defaults stay as they were).
nexa::sWORD LoadWizardDefaults(WizardDefaults& defaults);
// 0; -1 when the host database cannot be written.
nexa::sWORD SaveWizardDefaults(const WizardDefaults& defaults);

// The name of the screen size (of 'SCD#' 852) within 5 of the width and height, cut to size - 1
// characters; string 29 of list 852 when none is.
nexa::VString GetScreenSizeName(nexa::sWORD width, nexa::sWORD height, nexa::sLONG size = 256);

// The form-style groups ('FSt#' 851) that have a pair for the kind: a name and the pair's value
// for each such pair.
void GetFormStyleList(nexa::sLONG kind, std::vector<nexa::VString>& outNames, std::vector<nexa::sWORD>& outValues);
