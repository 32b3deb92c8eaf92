// What Qt WebEngine must know before the application object exists, and how the URLs of
// the declared namespaces travel between the programs and the engine.
#pragma once

#include <string>
#include <vector>

class QString;
class QUrl;

namespace browser {

// A URL namespace that pages will use (such as "Lumivex"); declare it before PrepareEngine.
void DeclareNamespace(const char* name);
const std::vector<std::string>& DeclaredNamespaces();
bool IsDeclaredNamespace(const QString& scheme);  // without regard to case

// Declares every namespace to the engine and, only when the process runs as root,
// turns off Chromium's sandbox (it cannot start as root). Call before the application object.
void PrepareEngine();

// The engine resolves ".." only below a path that starts with "/", so a namespace URL
// "Name:rest" travels inside the engine as "name:/rest" and comes back as "name:rest".
// A rest that is a path of this machine ("/...") travels whole: its leading "/", blanks,
// "#", "?", "%", dot segments and the other characters that the engine would change travel
// as private-use code points (pages never write them), and come back as written. The engine cannot carry a
// backslash: it travels as %5C and comes back as "\". The escapes that the engine makes of
// non-ASCII characters come back as the characters; other escapes stay as written, except
// those of letters, digits and "-._~", which the engine and QUrl fold, and hex digits, which
// QUrl writes in capitals. A "%" that starts no escape travels as itself.
QUrl EngineUrl(const QString& text);   // also: a path of this machine becomes a file URL
QString ReportedUrl(const QUrl& url);  // the text the programs see

}  // namespace browser
