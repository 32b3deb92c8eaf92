#include "engine.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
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

// The engine's dump of its context and flags at every start stays off unless a rule asks
// for it. Rules set here outrank the qtlogging.ini files, so theirs follow ours (each only
// from its own [Rules] section on, as Qt reads them); QT_LOGGING_CONF and QT_LOGGING_RULES
// outrank them all anyway.
static void QuietEngineLog() {
  QString rules = "qt.webenginecontext.info=false\n";
  const QString inis[] = {
      QDir(QLibraryInfo::path(QLibraryInfo::DataPath)).absoluteFilePath("qtlogging.ini"),
      QStandardPaths::locate(QStandardPaths::GenericConfigLocation, "QtProject/qtlogging.ini")};
  for (const QString& ini : inis) {
    QFile file(ini);
    if (!ini.isEmpty() && file.open(QIODevice::ReadOnly | QIODevice::Text))
      rules += "[qtlogging.ini]\n" + QString::fromUtf8(file.readAll()) + "\n";
  }
  QLoggingCategory::setFilterRules(rules);
}

void PrepareEngine() {
  // As a flag rather than QTWEBENGINE_DISABLE_SANDBOX, which has the engine say so at every
  // start; the user's own flags stay.
  if (geteuid() == 0) {
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.split(' ').contains("--no-sandbox"))
      qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --no-sandbox").trimmed());
  }
  QuietEngineLog();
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
