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

// The content type of a response, from the MIME database by the name and the body (the name's
// extension where it is known, else the content); text/html when neither tells anything.
QByteArray MimeTypeOf(const QString& path, const QByteArray& body = {});

}  // namespace browser
