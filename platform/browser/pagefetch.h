// fetch() of namespace URLs from the namespaces' own pages. Qt WebEngine 6.4 has no scheme flag
// that opens the Fetch API to a custom scheme (it answers "URL scheme is not supported"), while
// XMLHttpRequest loads the scheme under the engine's own origin rules. So a script in every
// page of a namespace answers fetch() of namespace URLs through XMLHttpRequest; pages of other
// origins keep the engine's fetch, which reads nothing of a namespace.
#pragma once

#include <QWebEngineScript>

namespace browser {

QWebEngineScript NamespaceFetchScript();

}  // namespace browser
