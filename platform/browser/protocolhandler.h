// Serves the namespaces registered in the URL moniker session to the engine.
#pragma once

#include <QByteArray>
#include <QWebEngineUrlSchemeHandler>

namespace browser {

class NamespaceHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override;
};

// The content type of a response, from the name's extension (text/html when unknown).
QByteArray MimeTypeOf(const QString& path);

}  // namespace browser
