#include "engine.h"

#include <QByteArray>
#include <QWebEngineUrlScheme>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace browser {

static std::vector<std::string>& Declared() {
  static std::vector<std::string> names;
  return names;
}

void DeclareNamespace(const char* name) { Declared().push_back(name); }

void PrepareEngine() {
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  for (const std::string& name : Declared()) {
    QWebEngineUrlScheme scheme(QByteArray::fromStdString(name).toLower());
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                    QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
    QWebEngineUrlScheme::registerScheme(scheme);
  }
}

}  // namespace browser
