#pragma once

// The names on the page's window through which the plug-in and the page talk; every script that
// the plug-in runs in the page is built from them.
namespace pageglobals
{
// The latest spectrum frame, {fft, bpm, playing}; the plug-in assigns it.
constexpr const char* frame = "__vexiluneVSTData";
// The page's function (identifier, value) that learns a parameter's value.
constexpr const char* echo = "__vexiluneVSTParam";
// The page's queue of parameter commands [{i, v}]; the plug-in takes and empties it.
constexpr const char* queue = "__vexiluneVSTQ";
// The page's request to leave the fullscreen output; the plug-in takes and clears it.
constexpr const char* fullscreenExit = "__vexiluneFsExit";
// True while the page shows the fullscreen state.
constexpr const char* fullscreenShown = "__vexiluneVSTFsOn";
// The page's function (on) that enters or leaves the fullscreen state.
constexpr const char* setFullscreen = "__vexiluneSetFs";
// True once the page has drawn its first frame.
constexpr const char* ready = "__vexiluneReady";
// Where the page runs: the plug-in sets both before the page's own scripts.
constexpr const char* platform = "__VEXILUNE_PLATFORM";
constexpr const char* standalone = "__VEXILUNE_STANDALONE";
}
