#pragma once

// Keeps the module that holds this code loaded for the rest of the process, so that a host
// unloading the plug-in cannot pull code from under a thread that still runs in it.
void pinThisModule();
