#include "protocolhandler.h"

#include <QBuffer>
#include <QMimeDatabase>
#include <QUrl>
#include <QWebEngineUrlRequestJob>


#include "engine.h"
#include "platform/com/urlmon.h"
#include "platform/win/codepage.h"

namespace browser {

namespace {

// What a protocol reports while it runs.
class Sink final : public com::RefCounted<Sink, IInternetProtocolSink> {
 public:
  HRESULT Switch(PROTOCOLDATA*) override { return E_NOTIMPL; }
  HRESULT ReportProgress(ULONG, LPCWSTR) override { return S_OK; }
  HRESULT ReportData(DWORD, ULONG, ULONG) override { return S_OK; }
  HRESULT ReportResult(HRESULT hrResult, DWORD, LPCWSTR) override {
    result = hrResult;
    reported = true;
    return S_OK;
  }

  bool reported = false;
  HRESULT result = S_OK;
};

// Drives a new protocol object as the URL moniker layer does: Start, Read until S_FALSE.
bool Fetch(IClassFactory* factory, const std::u16string& url, QByteArray& body) {
  ComPtr<IInternetProtocol> protocol;
  if (FAILED(factory->CreateInstance(nullptr, IID_IInternetProtocol, protocol.OutVoid())) || !protocol)
    return false;
  ComPtr<Sink> sink = ComPtr<Sink>::Attach(new Sink);
  HRESULT hr = protocol->Start(url.c_str(), sink.Get(), nullptr, 0, 0);
  bool ok = SUCCEEDED(hr) && !(sink->reported && FAILED(sink->result));
  if (ok) {
    char buf[65536];
    for (;;) {
      ULONG n = 0;
      hr = protocol->Read(buf, sizeof buf, &n);
      body.append(buf, qsizetype(n));
      if (hr == S_FALSE) break;
      // Data that would come later is not waited for: a protocol must answer at once.
      if (FAILED(hr) && hr != E_PENDING) {
        ok = false;
        break;
      }
      if (n == 0) {
        ok = false;
        break;
      }
    }
    if (sink->reported && FAILED(sink->result)) ok = false;
  }
  protocol->Terminate(0);
  return ok;
}

// Enough for a frameset and the pages around it; pictures and styles are not kept at all.
constexpr size_t kKeptBodies = 8;

QUrl Key(const QUrl& url) { return url.adjusted(QUrl::RemoveFragment); }

}  // namespace

std::optional<QByteArray> NamespaceHandler::Delivered(const QUrl& url) const {
  const QUrl key = Key(url);
  for (const Body& b : delivered_)
    if (b.url == key) return b.bytes;
  return std::nullopt;
}

void NamespaceHandler::Keep(const QUrl& url) { kept_ = Key(url); }

void NamespaceHandler::Remember(const QUrl& url, std::optional<QByteArray> body) {
  const QUrl key = Key(url);
  std::erase_if(delivered_, [&](const Body& b) { return b.url == key; });
  if (body) delivered_.push_back({key, std::move(*body)});
  for (auto it = delivered_.begin(); delivered_.size() > kKeptBodies && it != delivered_.end();)
    it = it->url == kept_ ? it + 1 : delivered_.erase(it);
}

QByteArray MimeTypeOf(const QString& path, const QByteArray& body) {
  const QString name = path.section('/', -1).section('\\', -1);
  const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(name, body);
  // Nothing to tell the type by (no body, no known extension), or no database: an empty document.
  if (!type.isValid() || type.name() == "application/x-zerosize") return "text/html";
  // The engine knows Flash movies by their older name.
  if (type.name() == "application/vnd.adobe.flash.movie") return "application/x-shockwave-flash";
  return type.name().toLatin1();
}

// Whether a page names its own character set where the engine looks for one: a byte order
// mark, a meta tag with a charset near its start, or the encoding of an XML declaration.
bool DeclaresCharset(const QByteArray& body) {
  if (body.startsWith("\xEF\xBB\xBF") || body.startsWith("\xFF\xFE") || body.startsWith("\xFE\xFF")) return true;
  const QByteArray head = body.left(1024).toLower();
  if (head.startsWith("<?xml")) return head.left(head.indexOf("?>")).contains("encoding");
  for (qsizetype at = head.indexOf("<meta"); at >= 0; at = head.indexOf("<meta", at + 5)) {
    const qsizetype end = head.indexOf('>', at);
    if (head.mid(at, end < 0 ? -1 : end - at).contains("charset")) return true;
  }
  return false;
}

void NamespaceHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl requested = job->requestUrl();
  ComPtr<IClassFactory> factory = com::FindNameSpace(requested.scheme().toStdU16String());
  if (!factory) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // A fragment is the page's business, never part of what is fetched.
  const QString url = ReportedUrl(requested.adjusted(QUrl::RemoveFragment));
  if (!requested.path().startsWith('/')) {
    // Written as "name:rest" in a page: moved to the engine's form, so ".." resolves below it.
    job->redirect(EngineUrl(url));
    return;
  }
  QByteArray body;
  if (!Fetch(factory.Get(), url.toStdU16String(), body)) {
    Remember(requested, std::nullopt);  // what an earlier request delivered is not shown
    job->fail(QWebEngineUrlRequestJob::RequestFailed);
    return;
  }
  // The document source of a page is the text as delivered, so pages are remembered.
  QByteArray type = MimeTypeOf(requested.path(), body);
  if (type.startsWith("text/html")) {
    Remember(requested, body);
    // An undeclared page is in the code page. The engine's own guess would take a page of
    // plain ASCII for windows-1252 and hand that to its frames and forms.
    if (!DeclaresCharset(body)) type += QByteArray("; charset=") + win::AnsiCodePageName();
  }
  auto* buffer = new QBuffer(job);
  buffer->setData(body);
  buffer->open(QIODevice::ReadOnly);
  job->reply(type, buffer);
}

}  // namespace browser
