#pragma once

// Keeps the browser engine's libraries loaded for the rest of the process once the framework
// has loaded them. The framework unloads them again with its last browser, while the engine
// leaves threads of its own running in them; the next time such a thread woke, the host would
// crash.
void pinWebEngineLibraries();
