#pragma once
// "LayoutWizard": every setting of one sample before it generates the form. Its tabs lead to the
// pages of the sample's kind: the fields (with the look), the kind's options, for screen forms
// the buttons and for page forms a subform of a related table; each change goes straight into
// the sample.
#include <vector>

#include "design/formwizard/NewFormDialogs.h"
#include "platform/fundus/VObject.h"

class AFormSample;

class ADialFormWizard : public ADialFieldSelect {
 public:
  // The sample is the caller's; the trees and groups are the new-form dialog's, kept as chosen.
  ADialFormWizard(VDBQzTableProxy* table, VTree* available, VTree* chosen, nexa::sLONG listKind,
                  AFieldGroupArray* groups, AFormSample* sample);
  ~ADialFormWizard() override;
  AFormSample* DetachSample();

  // The pages the kind's tabs lead to, in their order; the options page of the kind.
  static std::vector<nexa::sLONG> TabPagesOfKind(nexa::sLONG kind);
  static nexa::sLONG OptionsPageOfKind(nexa::sLONG kind);
  static nexa::sLONG ButtonsPageOfKind(nexa::sLONG kind);
  static nexa::sLONG RelatedPageOfKind(nexa::sLONG kind);
  // Where a bar goes once the look changes: the web look has no bar on the sides (positions 4-6
  // and 10-12 become 9).
  static nexa::sWORD BarPositionForLook(nexa::sWORD look, nexa::sWORD position);

 protected:
  void PrepareVariables() override;
  void InitObjects() override;
  nexa::sLONG HandleHit(nexa::sLONG page, const nexa::VString& hit, bool cancelled, bool& done) override;
  bool AllowsGroups() const override;
  // The options page's pop-ups filled (false) or its check boxes set from the sample (true).
  void LoadOptions(bool initObjects);
  // The options page read back into the sample.
  void SaveOptions(const nexa::VString& hit);
  // The options page's picture ("tImage") and, for a page screen, its menu bar ("vMenuPopup").
  void LoadPictureAndMenuBar();
  void SavePictureAndMenuBar(const nexa::VString& hit);
  // A printed kind's page setup run on the sample's print settings; whether it was confirmed.
  bool RunPageSetup();
  void TakeLook();
  void RefreshPreview();
  void DrawPreview();
  // The buttons page: the families, the actions offered and chosen, the bar's place.
  void LoadButtons();
  void ShowChosenActions(nexa::sLONG selected);
  // The radio button of the bar's place set; the side places left out for the web look.
  void ShowBarPosition();
  // The family's button of the current action, drawn, and its title.
  void ShowAction();
  void HandleButtonsHit(const nexa::VString& hit);
  // The related-table page: the tables a subform may show, their list and detail forms.
  void LoadRelated();
  void FillRelatedForms();
  void HandleRelatedHit(const nexa::VString& hit);

  AFormSample* fSample;
  std::vector<nexa::sLONG> fTabPages;
  bool fPreviewDirty = false;
  std::vector<nexa::sWORD> fFamilies;
  std::vector<nexa::sWORD> fOfferedActions;
  nexa::sWORD fCurrentAction = 1;
  nexa::VRefPtr<VTree> fActions, fChosenActions;
  std::vector<nexa::sWORD> fRelatedEntries;  // a subtable field, a table negated; 0 the separator
  std::vector<nexa::VString> fListForms, fDetailForms;
  std::vector<nexa::sWORD> fPictureIDs;  // parallel to "tImage"
  std::vector<nexa::sLONG> fMenuBars;    // parallel to "vMenuPopup" from its third entry
};

// The pictures a form may show as its sample's picture: the built-in 'PICT' resources numbered
// 652 to 676 that exist, their names and ids in order.
void ListSamplePictures(std::vector<nexa::VString>& names, std::vector<nexa::sWORD>& ids);

// The page setup the wizard runs on a printed sample's print settings (the print manager's
// dialog); a test puts its own in place, null gives the print manager's back.
using SamplePageSetup = bool (*)(std::vector<nexa::uBYTE>& printRecord);
void SetSamplePageSetup(SamplePageSetup setup);

// "AcceptLayout": the name of the form the wizard set up, and whether its settings become a
// template: none ("dNo"), the user template they came from again ("dUpdate") or a new one named
// "vNewSample" ("dYes"). Run answers 0, 1 "bCreateEdit" or 2 "bCreateUse".
class ADialAcceptForm : public ADialQz {
 public:
  explicit ADialAcceptForm(AFormSample* sample) : ADialQz("AcceptLayout"), fSample(sample) {}
  // After the dialog: the template kept as the radio buttons and "vNewSample" say; false when
  // one was asked for and could not be stored.
  bool KeepTemplate();

 protected:
  void PrepareVariables() override;
  void InitObjects() override;
  nexa::sLONG HandleHit(nexa::sLONG page, const nexa::VString& hit, bool cancelled, bool& done) override;

 private:
  AFormSample* fSample;
};

// The wizard on the sample: true when it was accepted (the sample then holds the settings).
bool RunFormWizard(AFormSample& sample, VTree* available, VTree* chosen, AFieldGroupArray* groups);
