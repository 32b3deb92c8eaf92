// The document/view architecture of the class library: run-time class records and dynamic
// creation, documents, frame windows with a menu bar from a menu resource, views and the
// HTML view on the browser control, the single-document template, and the command line.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "afxres.h"
#include "afxwin.h"
#include "platform/com/oleauto.h"

namespace browser {
class WebBrowser;
}

// ----- run-time class records -----

struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  CObject* (*m_pfnCreateObject)();
  const CRuntimeClass* (*m_pfnGetBaseClass)();
  CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
  BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

namespace afxext {
template <class B>
const CRuntimeClass* BaseClassOf() {
  if constexpr (requires { B::GetThisClass(); }) return B::GetThisClass();
  else return nullptr;
}
}  // namespace afxext

#define RUNTIME_CLASS(theClass) (const_cast<CRuntimeClass*>(theClass::GetThisClass()))
#define DECLARE_DYNAMIC(theClass) \
 public:                          \
  static const CRuntimeClass* GetThisClass();
#define DECLARE_DYNCREATE(theClass) \
  DECLARE_DYNAMIC(theClass)         \
  static CObject* CreateObject();
#define IMPLEMENT_DYNAMIC(theClass, baseClass)                                              \
  const CRuntimeClass* theClass::GetThisClass() {                                          \
    static const CRuntimeClass record{#theClass, nullptr, &afxext::BaseClassOf<baseClass>}; \
    return &record;                                                                         \
  }
#define IMPLEMENT_DYNCREATE(theClass, baseClass)                                                        \
  CObject* theClass::CreateObject() { return new theClass; }                                            \
  const CRuntimeClass* theClass::GetThisClass() {                                                      \
    static const CRuntimeClass record{#theClass, &theClass::CreateObject, &afxext::BaseClassOf<baseClass>}; \
    return &record;                                                                                     \
  }

// ----- command ids of the framework -----

constexpr UINT ID_FILE_OPEN = 0xE101;
constexpr UINT ID_FILE_PRINT = 0xE107;

// ----- resources of the document/view windows -----

namespace afxres {

// A menu bar of command items ("&Home": Alt+H), registered under its id by a static object.
struct MenuItem {
  const char* text;
  UINT id;
};
struct MenuResource {
  MenuResource(UINT id, std::vector<MenuItem> items);
};
const std::vector<MenuItem>* FindMenu(UINT id);

}  // namespace afxres

// ----- documents, frames, views -----

class CDocTemplate;
class CView;
class CFrameWnd;

class CMenu : public CObject {
 public:
  BOOL LoadMenu(UINT id);
  UINT m_nIDResource = 0;  // the menu resource it holds, 0 for none
};

class CByteArray : public CObject {
 public:
  INT_PTR GetSize() const { return INT_PTR(m_data.size()); }
  void SetSize(INT_PTR size) { m_data.resize(std::size_t(size)); }
  BYTE* GetData() { return m_data.data(); }
  BYTE& operator[](INT_PTR i) { return m_data[std::size_t(i)]; }

 private:
  std::vector<BYTE> m_data;
};

// What the template hands the frame it creates, for the frame to make its view.
struct CCreateContext {
  CRuntimeClass* m_pNewViewClass = nullptr;
  class CDocument* m_pCurrentDoc = nullptr;
  CDocTemplate* m_pNewDocTemplate = nullptr;
};

class CDocument : public CCmdTarget {
  DECLARE_DYNAMIC(CDocument)
 public:
  CDocument();
  ~CDocument() override;

  virtual BOOL OnNewDocument();
  virtual BOOL OnOpenDocument(LPCTSTR path);
  virtual void DeleteContents() {}
  const CString& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(LPCTSTR title);
  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
  void AddView(CView* view);
  void RemoveView(CView* view);
  const std::vector<CView*>& Views() const { return m_views; }

  CDocTemplate* m_pDocTemplate = nullptr;

 protected:
  CString m_strTitle;

 private:
  std::vector<CView*> m_views;
};

class CView : public CWnd {
  DECLARE_DYNAMIC(CView)
 public:
  ~CView() override;
  CDocument* GetDocument() const { return m_pDocument; }
  virtual void OnInitialUpdate() {}
  BOOL OnCmdMsg(UINT id, int code) override;  // the view's map, then the document's
  BOOL DestroyWindow() override;

 protected:
  CView();
  virtual void OnDraw(CDC*) {}
  // The view's window inside the frame; a plain widget unless the view is more.
  virtual QWidget* CreateViewWidget(QWidget* parent);

 private:
  friend class CFrameWnd;
  friend class CDocument;
  BOOL CreateInFrame(CFrameWnd* frame, CCreateContext* context);
  CDocument* m_pDocument = nullptr;
};

// A status bar object; it shows nothing until it is created, which is never needed here.
class CStatusBar : public CWnd {};

constexpr DWORD FWS_ADDTOTITLE = 0x00008000;

class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)
 public:
  CFrameWnd();
  ~CFrameWnd() override;

  // The window with the menu, icon and title (the document string's first part) of resource
  // id, and its view from context.
  virtual BOOL LoadFrame(UINT id, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                         CCreateContext* context = nullptr);
  CView* GetActiveView() const { return m_pViewActive; }
  CDocument* GetActiveDocument() const;
  void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
  // Routes a command to the active view (and its document), then the frame, then the application.
  BOOL OnCmdMsg(UINT id, int code) override;
  BOOL DestroyWindow() override;

  CString m_strTitle;

 protected:
  virtual BOOL OnCreateClient(CCreateContext* context);

 private:
  friend class CView;
  CView* m_pViewActive = nullptr;
  bool m_bDeleting = false;  // frames delete themselves when their window goes
};

// The HTML view: the browser control filling the frame's client area.
constexpr int OLECMDID_PRINT = 6;
constexpr int OLECMDEXECOPT_DODEFAULT = 0;
constexpr int OLECMDEXECOPT_PROMPTUSER = 1;
constexpr int OLECMDEXECOPT_DONTPROMPTUSER = 2;
using OLECMDID = int;
using OLECMDEXECOPT = int;

class CHtmlView : public CView {
  DECLARE_DYNCREATE(CHtmlView)
 public:
  CHtmlView();
  ~CHtmlView() override;

  // Target frame, headers and post data are not offered by the control here: a navigation
  // always goes to the whole view.
  void Navigate2(LPCTSTR url, DWORD flags = 0, LPCTSTR targetFrame = nullptr, LPCTSTR headers = nullptr,
                 LPVOID postData = nullptr, DWORD postDataLength = 0);
  // E_FAIL where the history holds no such page.
  HRESULT GoBack();
  HRESULT GoForward();
  void GoHome() {}
  void Stop();
  CString GetLocationURL() const;
  // OLECMDID_PRINT: in is VT_ARRAY | VT_BYREF of variants, header and footer texts first;
  // with OLECMDEXECOPT_PROMPTUSER the print dialog comes first (E_ABORT when cancelled).
  HRESULT ExecWB(OLECMDID cmd, OLECMDEXECOPT option, VARIANT* in, VARIANT* out);

  // Every navigation, frames' included, before it starts; *cancel = TRUE stops it.
  virtual void OnBeforeNavigate2(LPCTSTR url, DWORD flags, LPCTSTR targetFrame, CByteArray& postedData,
                                 LPCTSTR headers, BOOL* cancel);
  virtual void OnNavigateComplete2(LPCTSTR url);
  virtual void OnDocumentComplete(LPCTSTR url);

  browser::WebBrowser* GetBrowser() const { return m_pBrowser; }

 protected:
  QWidget* CreateViewWidget(QWidget* parent) override;
  afx_msg void OnFilePrint();

 private:
  browser::WebBrowser* m_pBrowser = nullptr;
  DECLARE_MESSAGE_MAP()
};

// ----- templates and the command line -----

class CDocTemplate : public CCmdTarget {
 public:
  enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
  ~CDocTemplate() override;
  virtual CDocument* OpenDocumentFile(LPCTSTR path, BOOL makeVisible = TRUE) = 0;
  virtual BOOL GetDocString(CString& text, DocStringIndex index) const;
  virtual CDocument* CreateNewDocument();
  virtual CFrameWnd* CreateNewFrame(CDocument* doc, CFrameWnd* other);
  virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible = TRUE);
  virtual void RemoveDocument(CDocument* doc);

 protected:
  CDocTemplate(UINT id, CRuntimeClass* docClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass);
  UINT m_nIDResource;
  CRuntimeClass* m_pDocClass;
  CRuntimeClass* m_pFrameClass;
  CRuntimeClass* m_pViewClass;
  CString m_strDocStrings;
};

class CSingleDocTemplate : public CDocTemplate {
 public:
  CSingleDocTemplate(UINT id, CRuntimeClass* docClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass)
      : CDocTemplate(id, docClass, frameClass, viewClass) {}
  ~CSingleDocTemplate() override;
  CDocument* OpenDocumentFile(LPCTSTR path, BOOL makeVisible = TRUE) override;
  void RemoveDocument(CDocument* doc) override;

 private:
  CDocument* m_pOnlyDoc = nullptr;
};

class CCommandLineInfo : public CObject {
 public:
  enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing = -1 };
  // One argument: flag without its leading "-" or "/" when bFlag.
  virtual void ParseParam(const char* param, BOOL bFlag, BOOL bLast);

  int m_nShellCommand = FileNew;
  CString m_strFileName;
};
