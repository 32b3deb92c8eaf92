#include <exception>

#include "platform/vcl/EmbeddedWB.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/fileapi.h"
#include "viewer/IEProtocol.h"
#include "viewer/uUnirArchivos.h"

namespace {

bool Holds(const AnsiString& text, const char* what) { return text.find(what) != AnsiString::npos; }

void ReplaceAll(AnsiString& text, const AnsiString& from, const AnsiString& to) {
  if (from.empty()) return;
  for (size_t at = text.find(from); at != AnsiString::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The movie reference: what the first line holding both "src=" and ".swf" gives from behind
// "src=" up to and including ".swf", without double quotes; empty when ".swf" comes first.
AnsiString MovieReference(const TStringList& Lines) {
  for (int i = 0; i < Lines.Count(); ++i) {
    const AnsiString lower = LowerCase(Lines[i]);
    const size_t src = lower.find("src="), swf = lower.find(".swf");
    if (src == AnsiString::npos || swf == AnsiString::npos) continue;
    const size_t P = src + 4, Q = swf + 4;
    AnsiString reference = Q > P ? Lines[i].substr(P, Q - P) : AnsiString();
    std::erase(reference, '"');
    return reference;
  }
  return AnsiString();
}

}  // namespace

void GetDocumentSource(IDispatch* Document, TStringList* Lines) {
  try {
    TMemoryStream Stream;
    if (!Document || !Lines) return;
    ComPtr<IPersistStreamInit> Persist;
    if (FAILED(Document->QueryInterface(IID_IPersistStreamInit, Persist.OutVoid())) || !Persist) return;
    ComPtr<IStream> Adapter(new TStreamAdapter(&Stream));
    if (FAILED(Persist->Save(Adapter.Get(), TRUE))) return;
    Stream.SetPosition(0);
    TStringList Source;
    Source.LoadFromStream(&Stream);
    *Lines = std::move(Source);
  } catch (const std::exception&) {
    // Lines stays as it was.
  }
}

bool RewriteFlashPage(TEmbeddedWB* Browser) {
  RewriteTempDir = GetSpecialFolder("TEMP");
  // The file-name part ends at "/" as at a backslash, so the URL's slashes need no turning.
  RewrittenPageName = ExtractFileName(LowerCase(Browser->LocationURL()));

  // Without a usable TEMP folder the names below would be relative paths.
  if (RewriteTempDir.empty()) return false;

  TStringList Lines;
  GetDocumentSource(Browser->Document().Get(), &Lines);
  bool Found = false;
  for (int i = 0; i < Lines.Count() && !Found; ++i) Found = Holds(LowerCase(Lines[i]), ".swf");
  if (!Found) return false;

  const AnsiString Reference = MovieReference(Lines);
  // No movie to write: the file would be the TEMP folder itself. The page stays as it is.
  if (Reference.empty()) return false;
  const AnsiString MovieFile = RewriteTempDir + ExtractFileName(Reference);

  TStringList Copy;
  for (int i = 0; i < Lines.Count(); ++i) {
    AnsiString line = Lines[i];
    if (Holds(LowerCase(line), ".swf")) ReplaceAll(line, Reference, MovieFile);
    Copy.Add(line);
  }

  const AnsiString PageFile = RewriteTempDir + RewrittenPageName;
  Copy.SaveToFile(PageFile);
  auto Data = std::make_unique<TMemoryStream>();
  Data->LoadFromFile(PageFile);
  RewrittenPageData = std::move(Data);
  DeleteFileA(PageFile.c_str());

  TMemoryStream Movie;
  ExtractFile(PackageFile, Reference, &Movie);  // a movie the package lacks is written empty
  Movie.SaveToFile(MovieFile);

  Browser->Navigate("Lumivex:" + RewriteTempDir + RewrittenPageName);
  return true;
}
