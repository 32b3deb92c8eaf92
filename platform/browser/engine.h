// What Qt WebEngine must know before the application object exists.
#pragma once

namespace browser {

// A URL namespace that pages will use (such as "Lumivex"); declare it before PrepareEngine.
void DeclareNamespace(const char* name);

// Declares every namespace to the engine and, only when the process runs as root,
// turns off Chromium's sandbox (it cannot start as root). Call before the application object.
void PrepareEngine();

}  // namespace browser
