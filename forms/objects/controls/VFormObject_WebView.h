#pragma once
// A web area on a form: the page of a URL shown by the browser engine in a child of the form's X
// window (VWebAreaPage). Without a display there is no engine: the area is not live, shows a
// no-entry sign and its operations answer their neutral values. Its URL variable opens what a
// method puts there; its progress variable follows the loading; what the page does (loading
// began, went on, ended, failed, a URL filtered) becomes form events 47 to 52 for the object's and
// the form's methods. With method access, the page's scripts call the project methods published
// to the web through "$qz"; the methods run in the form's process and their results go back to
// the page's function.
#include <memory>

#include "forms/objects/VFormObject.h"
#include "forms/objects/controls/VWebAreaPage.h"

class VComponentAreaRecord;

class VFormObject_WebView : public VFormObject, public IWebAreaBridgeHost {
 public:
  VFormObject_WebView(VFormContext* context, VObjectRecord* record, nexa::sLONG page, VDataSource* source);
  ~VFormObject_WebView() override;

  nexa::sLONG GetObjectType() const override { return 40; }
  VScriptRef* GetScriptRef() override;
  bool GetEventMask(uint64_t* outMask, nexa::sLONG mode) const override;
  bool SetEventMask(uint64_t mask, nexa::sLONG mode) override;
  bool IsActiveKind() const override { return true; }
  void Loaded(nexa::sLONG mode) override;
  void Attach(nexa::sLONG mode) override;
  void Detach(nexa::sLONG mode) override;
  void HiddenChanged(bool hidden, bool notify) override;
  void Draw(nexa::VGraphicContext* gc, nexa::sLONG mode) override;
  void Idle() override;
  // A URL a method put in the URL variable opens; false when the variable did not change.
  bool Update(bool force) override;

  // --- the web operations of the language ---
  // False once loading found no engine for the area's name: the area shows that it cannot show
  // pages, and the web operations do nothing and answer their neutral values.
  bool IsLive() const { return fLive; }
  // The page; null while not loaded and when not live.
  VWebAreaPage* GetPage() const { return fPage.get(); }
  // The text normalised and opened; the URL variable takes it.
  void OpenURL(const nexa::VString& url);
  void SetContent(const nexa::VString& html, const nexa::VString& baseURL);
  // During the method of event 50 (51), the event's error (URL); else the page's last.
  void GetLastError(nexa::VString& outURL, nexa::VString& outText, nexa::sLONG& outCode) const;
  nexa::VString GetLastFilteredURL() const;
  // The page's notifications and method calls: events raised, methods run, results given back.
  void ProcessPendingEvents();

  // --- the bridge ---
  std::vector<nexa::VString> GetPublishedMethods() override;
  bool IsPublishedMethod(const nexa::VString& name) override;

 private:
  VComponentAreaRecord* GetAreaRecord() const;
  VDataSource* NewNamedSource(const nexa::VString& name, uint8_t dynamicType) const;
  void RunMethodCall(const VWebAreaPage::MethodCall& call);
  // The engine's view follows the object: in its window, at its place, shown with it.
  void PlaceView();
  static void DrawNoEngine(nexa::VGraphicContext* gc, const nexa::VRect& bounds);

  std::unique_ptr<VWebAreaPage> fPage;
  std::unique_ptr<VScriptRef> fScriptRef;
  VDataSource* fURLSource = nullptr;       // retained
  VDataSource* fProgressSource = nullptr;  // retained
  nexa::uLONG fURLStamp = 0;
  bool fMethodAccess = false;
  bool fLive = true;
  bool fDelivering = false;
  bool fDetached = false;
  const VWebAreaPage::Notification* fCurrentEvent = nullptr;  // during its methods
};
