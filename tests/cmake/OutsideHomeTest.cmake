# Runs after every other test: scripts/test.sh starts ctest with HOME in an empty folder of its
# own (VEXILUNE_OUTSIDE_HOME), and each test gets a throw-away home instead, so nothing may
# appear in that folder. Lists what does.

set(outside "$ENV{VEXILUNE_OUTSIDE_HOME}")
if(outside STREQUAL "")
    message(STATUS "not started by scripts/test.sh: no outside home to check")
    return()
endif()
if(NOT IS_DIRECTORY "${outside}")
    message(FATAL_ERROR "the outside home ${outside} is gone")
endif()
file(GLOB_RECURSE written LIST_DIRECTORIES true RELATIVE "${outside}" "${outside}/*" "${outside}/.*")
if(written)
    list(JOIN written "\n  " listing)
    message(FATAL_ERROR "tests wrote into the home they were started with (${outside}):\n  ${listing}")
endif()
message(STATUS "nothing was written into ${outside}")
