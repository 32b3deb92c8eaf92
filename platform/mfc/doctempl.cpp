// Document templates, the application's list of them, and the command line's shell command.
#include <QCoreApplication>
#include <QStringList>

#include <memory>
#include <vector>

#include "afxext.h"
#include "platform/win/codepage.h"

namespace {

// The application's templates; they live as long as the program.
std::vector<std::unique_ptr<CDocTemplate>>& Templates() {
  static std::vector<std::unique_ptr<CDocTemplate>> templates;
  return templates;
}

}  // namespace

CDocTemplate::CDocTemplate(UINT id, CRuntimeClass* docClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass)
    : m_nIDResource(id), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass) {
  if (const char* text = afxres::FindString(id)) m_strDocStrings = text;
}

CDocTemplate::~CDocTemplate() = default;

// Picks one of the fields that newlines separate, counting from 0. In "Book\nUntitled\nText" index
// 1 starts at 5 and ends before the newline at 13, giving "Untitled". FALSE means there are too
// few fields; an empty field still answers TRUE.
BOOL CDocTemplate::GetDocString(CString& text, DocStringIndex index) const {
  std::string all(static_cast<LPCTSTR>(m_strDocStrings));
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) {
    start = all.find('\n', start);
    if (start == std::string::npos) {
      text = "";
      return FALSE;
    }
    ++start;
  }
  // For the last field no newline is found and the count becomes huge, which substr cuts to the
  // rest of the string.
  text = all.substr(start, all.find('\n', start) - start).c_str();
  return TRUE;
}

// An object of the wrong class is deleted and answered with null. The back pointer set here is how
// the document's destructor finds RemoveDocument.
CDocument* CDocTemplate::CreateNewDocument() {
  if (!m_pDocClass) return nullptr;
  CObject* object = m_pDocClass->CreateObject();
  auto* doc = dynamic_cast<CDocument*>(object);
  if (!doc) {
    delete object;
    return nullptr;
  }
  doc->m_pDocTemplate = this;
  return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* doc, CFrameWnd*) {
  if (!m_pFrameClass) return nullptr;
  CObject* object = m_pFrameClass->CreateObject();
  auto* frame = dynamic_cast<CFrameWnd*>(object);
  if (!frame) {
    delete object;
    return nullptr;
  }
  // The context reaches OnCreateClient through LoadFrame, which creates the view from it and
  // attaches the view to the document.
  CCreateContext context;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pCurrentDoc = doc;
  context.m_pNewDocTemplate = this;
  if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
    return nullptr;  // a frame whose window failed has deleted itself
  }
  return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible) {
  frame->InitialUpdateFrame(doc, makeVisible);
}

void CDocTemplate::RemoveDocument(CDocument* doc) {
  if (doc) doc->m_pDocTemplate = nullptr;
}

// The document may outlive the template; with its back pointer cleared, its destructor does not
// call into a template that is gone.
CSingleDocTemplate::~CSingleDocTemplate() {
  if (m_pOnlyDoc) m_pOnlyDoc->m_pDocTemplate = nullptr;
}

// Runs from the document's destructor, so it only forgets the pointer and must not delete it. The
// next OpenDocumentFile then builds a new document and frame.
void CSingleDocTemplate::RemoveDocument(CDocument* doc) {
  if (doc == m_pOnlyDoc) m_pOnlyDoc = nullptr;
  CDocTemplate::RemoveDocument(doc);
}

// A null path means a new document. The first call builds document, frame and view; later calls
// reuse the document, which stays in place even if loading fails and null is returned.
CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR path, BOOL makeVisible) {
  if (m_pOnlyDoc) {
    // One document: it starts over.
    BOOL ok = path ? m_pOnlyDoc->OnOpenDocument(path) : m_pOnlyDoc->OnNewDocument();
    return ok ? m_pOnlyDoc : nullptr;
  }
  CDocument* doc = CreateNewDocument();
  if (!doc) return nullptr;
  m_pOnlyDoc = doc;
  CString untitled;
  if (!GetDocString(untitled, docName) || untitled.IsEmpty()) untitled = "Untitled";
  doc->SetTitle(untitled);
  CFrameWnd* frame = CreateNewFrame(doc, nullptr);
  if (!frame) {
    // The destructor also clears m_pOnlyDoc through RemoveDocument, so a later call starts afresh.
    delete doc;
    return nullptr;
  }
  CWinApp* app = AfxGetApp();
  // Set before the document loads, so code that runs during loading already finds a main window.
  if (app && !app->m_pMainWnd) app->m_pMainWnd = frame;
  BOOL ok = path ? doc->OnOpenDocument(path) : doc->OnNewDocument();
  if (!ok) {
    frame->DestroyWindow();  // the view and the document go with it
    return nullptr;
  }
  InitialUpdateFrame(frame, doc, makeVisible);
  return doc;
}

// ----- the application's documents -----

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate) {
  // A new application object starts with no templates.
  static CWinApp* owner = nullptr;
  if (owner != this) Templates().clear();
  owner = this;
  // The list takes ownership of the template, so the caller must not delete it.
  if (docTemplate) Templates().emplace_back(docTemplate);
}

void CWinApp::OnFileNew() {
  if (!Templates().empty()) Templates().front()->OpenDocumentFile(nullptr);
}

void CCommandLineInfo::ParseParam(const char* param, BOOL bFlag, BOOL) {
  if (bFlag || !param) return;  // no flag of the framework's is offered here
  // The first plain argument is the file to open; further ones are ignored.
  if (m_strFileName.IsEmpty()) {
    m_strFileName = param;
    m_nShellCommand = FileOpen;
  }
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
  if (!QCoreApplication::instance()) return;
  const QStringList args = QCoreApplication::arguments();
  for (qsizetype i = 1; i < args.size(); ++i) {
    std::string arg = win::QStringToAnsi(args[i]);
    // "-p" and "/p" are flags and are passed on as "p", while a lone "-" counts as a file name.
    const bool flag = !arg.empty() && (arg[0] == '-' || arg[0] == '/') && arg.size() > 1 &&
                      arg.find('/', 1) == std::string::npos;  // "/home/..." is a path here
    info.ParseParam(flag ? arg.c_str() + 1 : arg.c_str(), flag ? TRUE : FALSE, i + 1 == args.size());
  }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info) {
  switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
      // A handler in the message maps for ID_FILE_NEW goes first, and OnFileNew is the fallback.
      // Neither reports whether a document was made, so success is judged by the main window.
      if (!OnCmdMsg(ID_FILE_NEW, 0)) OnFileNew();
      return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
      if (Templates().empty()) return FALSE;
      return Templates().front()->OpenDocumentFile(info.m_strFileName) != nullptr;
    case CCommandLineInfo::FileNothing:
      return TRUE;
    default:
      return FALSE;
  }
}
