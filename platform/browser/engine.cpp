#include "engine.h"

#include <QByteArray>
#include <QUrl>
#include <QWebEngineUrlScheme>

#include <cstdlib>
#include <unistd.h>

namespace browser {

static std::vector<std::string>& Declared() {
  static std::vector<std::string> names;
  return names;
}

void DeclareNamespace(const char* name) { Declared().push_back(name); }

const std::vector<std::string>& DeclaredNamespaces() { return Declared(); }

bool IsDeclaredNamespace(const QString& scheme) {
  for (const std::string& name : Declared())
    if (scheme.compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0) return true;
  return false;
}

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

QUrl EngineUrl(const QString& text) {
  if (text.startsWith('/')) return QUrl::fromLocalFile(text);
  int colon = text.indexOf(':');
  if (colon > 0 && IsDeclaredNamespace(text.left(colon))) {
    QString rest = text.mid(colon + 1);
    if (rest.startsWith('/')) rest = "%2F" + rest.mid(1);
    return QUrl(text.left(colon).toLower() + ":/" + rest);
  }
  return QUrl(text);
}

QString ReportedUrl(const QUrl& url) {
  QString text = url.toString(QUrl::EncodeSpaces);
  if (!IsDeclaredNamespace(url.scheme())) return text;
  int colon = text.indexOf(':');
  QString rest = text.mid(colon + 1);
  if (rest.startsWith('/')) rest = rest.mid(1);
  if (rest.startsWith("%2F", Qt::CaseInsensitive)) rest = "/" + rest.mid(3);
  rest.replace("%5C", "\\", Qt::CaseInsensitive);
  return text.left(colon + 1) + rest;
}

}  // namespace browser
