/*
 * Builds the script that replaces window.fetch in pages whose own scheme is a declared namespace.
 * The script text is a function expression, and NamespaceFetchScript appends a call that passes it
 * the names. In the page, Request first normalises the arguments; then a foreign URL goes to the
 * saved engine fetch, and a namespace URL to XMLHttpRequest, after its body is read into a buffer
 * unless the method is GET or HEAD. Load, error or abort then settles the promise.
 */
#include "pagefetch.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "engine.h"

namespace browser {

namespace {

// Called with the namespaces' names, lower-case. The answer is the Response that the engine's
// fetch would give for a loaded URL; a failure rejects with its TypeError.
const char kFetchScript[] = R"((function(names) {
  'use strict';
  function ours(url) { return names.indexOf(url.protocol.slice(0, -1).toLowerCase()) >= 0; }
  if (!ours(location) || typeof window.fetch !== 'function') return;
  var engineFetch = window.fetch;
  function headersOf(xhr) {
    var headers = new Headers();
    xhr.getAllResponseHeaders().split('\r\n').forEach(function(line) {
      var colon = line.indexOf(':');
      if (colon > 0) headers.append(line.slice(0, colon).trim(), line.slice(colon + 1).trim());
    });
    return headers;
  }
  window.fetch = function fetch(input, init) {
    var request;
    try {
      request = new Request(input, init);
    } catch (e) {
      return Promise.reject(e);
    }
    if (!ours(new URL(request.url))) return engineFetch.apply(this, arguments);
    return new Promise(function(resolve, reject) {
      function aborted() { reject(new DOMException('The user aborted a request.', 'AbortError')); }
      if (request.signal.aborted) return aborted();
      function send(body) {
        var xhr = new XMLHttpRequest();
        xhr.open(request.method, request.url);
        xhr.responseType = 'arraybuffer';
        request.headers.forEach(function(value, name) { xhr.setRequestHeader(name, value); });
        xhr.onload = function() {
          var response = new Response(xhr.response, {
            status: xhr.status || 200, statusText: xhr.statusText, headers: headersOf(xhr)
          });
          Object.defineProperty(response, 'url', {value: xhr.responseURL || request.url});
          resolve(response);
        };
        xhr.onerror = function() { reject(new TypeError('Failed to fetch')); };
        xhr.onabort = aborted;
        request.signal.addEventListener('abort', function() { xhr.abort(); });
        xhr.send(body);
      }
      if (request.method === 'GET' || request.method === 'HEAD') send(null);
      else request.arrayBuffer().then(send, reject);
    });
  };
}))";

}  // namespace

// The names are copied into the source here, so a namespace declared after this call is unknown to
// the script.
QWebEngineScript NamespaceFetchScript() {
  QJsonArray names;
  // The script compares against a lower-cased protocol without its colon, so "Lumivex" must be
  // listed as "lumivex" to match.
  for (const std::string& name : DeclaredNamespaces()) names.append(QString::fromStdString(name).toLower());
  QWebEngineScript script;
  script.setName("namespace-fetch");
  // With that one name the source ends in (["lumivex"]); and JSON quoting keeps each name a plain
  // string literal.
  script.setSourceCode(QString(kFetchScript) + "(" +
                       QString::fromUtf8(QJsonDocument(names).toJson(QJsonDocument::Compact)) + ");");
  // Runs before the page's own scripts, which could otherwise call or save the engine's fetch
  // first.
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);  // where the pages' own scripts call fetch
  // Each frame has its own window and fetch, and the script tests each frame's own location.
  script.setRunsOnSubFrames(true);
  return script;
}

}  // namespace browser
