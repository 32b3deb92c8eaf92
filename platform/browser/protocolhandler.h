// Serves the namespaces registered in the URL moniker session to the engine.
#pragma once

#include <QByteArray>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

#include <deque>
#include <optional>

namespace browser {

class NamespaceHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override;

  // The HTML body last delivered for an engine URL (its fragment aside), while it is kept:
  // a handful of the latest, and always the one of the URL given to Keep.
  std::optional<QByteArray> Delivered(const QUrl& url) const;
  // The URL of the document shown, whose body stays however many frames follow it.
  void Keep(const QUrl& url);

 private:
  void Remember(const QUrl& url, std::optional<QByteArray> body);  // none: forgets it

  struct Body {
    QUrl url;
    QByteArray bytes;
  };
  std::deque<Body> delivered_;  // oldest first, one a URL
  QUrl kept_;
};

// The content type of a response, from the MIME database by the name and the body (the name's
// extension where it is known, else the content); text/html when neither tells anything.
QByteArray MimeTypeOf(const QString& path, const QByteArray& body = {});

}  // namespace browser
