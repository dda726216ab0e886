#pragma once

#include <array>

// The 27 parameter identifiers in parameter order; the layout adds them in the same order.
inline constexpr std::array<const char*, 27> parameterIds {
    "energy", "chaos", "depth", "pulse", "bloom", "psize", "vignette", "stars",
    "webdist", "webbright", "wavescale", "wavesmooth", "waveopac", "wavespeed",
    "disp", "dispspeed", "orbit", "breathe", "colorshift", "bass", "mid", "high",
    "mode", "palette", "autopilot", "magic", "blitz"
};

inline constexpr int numParameters = static_cast<int> (parameterIds.size());
