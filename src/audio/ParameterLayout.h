#pragma once

#include "ParameterTable.h"

#include <array>
#include <cstddef>

inline constexpr int numParameters = static_cast<int> (parameterTable.size());

// The parameter identifiers in parameter order, as the layout adds them.
inline constexpr auto parameterIds = [] {
    std::array<const char*, parameterTable.size()> ids {};
    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = parameterTable[i].id;
    return ids;
}();
