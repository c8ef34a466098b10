# A build that only runs the programs (scripts/run, scripts/package) compiles all sources of a library
# as one file (a unity build): the standard library and Qt headers that every source includes are then
# read once per library instead of once per source, which takes the Release build of the two programs
# from about 360 s of processor time to about 110 s. File-local names (anonymous namespaces, static
# functions) must therefore differ between the sources of one library; a source whose names cannot is
# marked SKIP_UNITY_BUILD_INCLUSION in its folder's CMakeLists.txt. The test build leaves this off: its
# sanitizers and tests see every source compiled on its own.
option(OSTRA_FAST_BUILD "Compile each library's sources as one file (for builds that only run the programs)" OFF)

if(OSTRA_FAST_BUILD)
    if(OSTRA_SANITIZE OR OSTRA_TSAN)
        message(FATAL_ERROR "OSTRA_FAST_BUILD is for builds that run the programs, not for the sanitizer builds")
    endif()
    set(CMAKE_UNITY_BUILD ON)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE 0)
    # A library's sources wait only for what they need, not for the libraries it links: the libraries
    # are compiled side by side.
    set(CMAKE_OPTIMIZE_DEPENDENCIES ON)
endif()
