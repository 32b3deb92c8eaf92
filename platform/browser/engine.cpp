#include "engine.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QStringList>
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

namespace {

// Where a character that cannot travel raw goes: a private-use code point, which the engine
// carries as UTF-8 escapes and pages never write.
constexpr char16_t kPrivateBase = 0xE000;

QChar Private(QChar c) { return QChar(char16_t(kPrivateBase + c.unicode())); }

// What the engine would escape, fold, drop or read as a delimiter in a path.
bool TravelsRaw(QChar c) {
  const char16_t u = c.unicode();
  return u > 0x20 && u != 0x7F && !QStringView(u"\"#%<>?\\^`{|}").contains(c);
}

bool IsHex(QChar c) { return c.isDigit() || (c.toLower() >= 'a' && c.toLower() <= 'f'); }

// A path of this machine travels whole: no query, no fragment, no escapes, no dot segments;
// its leading "/" goes private too, or the engine would take it for its own.
QString WholePath(const QString& path) {
  QStringList segments = path.split('/');
  for (QString& segment : segments) {
    const bool dots = segment == "." || segment == "..";
    for (QChar& c : segment)
      if (dots || !TravelsRaw(c)) c = Private(c);
  }
  return Private('/') + segments.join('/').mid(1);
}

// A "%" that starts no escape would make every escape of the URL read as written text.
QString StrayPercents(QString rest) {
  for (qsizetype i = 0; i < rest.size(); ++i)
    if (rest[i] == '%' && !(i + 2 < rest.size() && IsHex(rest[i + 1]) && IsHex(rest[i + 2])))
      rest[i] = Private('%');
  return rest;
}

int HexValue(QChar c) { return c.isDigit() ? c.unicode() - '0' : c.toLower().unicode() - 'a' + 10; }

// The byte of the escape at text[i], or -1 when none starts there.
int EscapedByte(const QString& text, qsizetype i) {
  if (i + 2 >= text.size() || text[i] != '%' || !IsHex(text[i + 1]) || !IsHex(text[i + 2])) return -1;
  return HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]);
}

// The character of the UTF-8 sequence of escapes at text[i] and its length in the text; 0
// when none starts there (overlong forms and surrogates included).
char32_t Utf8Escapes(const QString& text, qsizetype i, qsizetype& length) {
  const int lead = EscapedByte(text, i);
  const int count = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (lead >= 0xF5 || count == 0) return 0;
  char32_t c = char32_t(lead) & (0xFF >> (count + 1));
  for (int k = 1; k < count; ++k) {
    const int next = EscapedByte(text, i + 3 * k);
    if (next < 0x80 || next > 0xBF) return 0;
    c = (c << 6) | char32_t(next & 0x3F);
  }
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < least[count] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return 0;
  length = 3 * count;
  return c;
}

// The text of a namespace URL as the engine holds it, back as the programs wrote it: the
// engine's escapes of non-ASCII characters become the characters, the private-use ones the
// characters that they stand for, %5C the backslash; every other escape stays as written.
QString Unescaped(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size();) {
    qsizetype length = 0;
    const char32_t c = Utf8Escapes(text, i, length);
    if (c >= kPrivateBase && c < kPrivateBase + 0x80) {
      out += QChar(char16_t(c - kPrivateBase));
    } else if (c) {
      out += QString::fromUcs4(&c, 1);
    } else if (EscapedByte(text, i) == 0x5C) {
      out += '\\';
      length = 3;
    } else {
      out += text[i];
      length = 1;
    }
    i += length;
  }
  return out;
}

}  // namespace

QUrl EngineUrl(const QString& text) {
  if (text.startsWith('/')) return QUrl::fromLocalFile(text);
  int colon = text.indexOf(':');
  if (colon > 0 && IsDeclaredNamespace(text.left(colon))) {
    const QString rest = text.mid(colon + 1);
    const QString path = rest.startsWith('/') ? WholePath(rest) : StrayPercents(rest);
    return QUrl(text.left(colon).toLower() + ":/" + path);
  }
  return QUrl(text);
}

QString ReportedUrl(const QUrl& url) {
  if (!IsDeclaredNamespace(url.scheme())) return url.toString(QUrl::EncodeSpaces);
  const QString text = url.toString(QUrl::FullyEncoded);
  int colon = text.indexOf(':');
  QString rest = text.mid(colon + 1);
  if (rest.startsWith('/')) rest = rest.mid(1);
  return text.left(colon + 1) + Unescaped(rest);
}

}  // namespace browser
