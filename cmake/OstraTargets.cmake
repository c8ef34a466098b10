# Helpers that add the project's libraries, tests, fuzz targets and benchmarks the same way.

# ostra_add_library(NAME SOURCES ... DEPS ...): one static library per source folder.
function(ostra_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# ostra_add_test(NAME [THREADED] SOURCES ... DEPS ...): one GoogleTest program, each test a CTest case.
# THREADED marks a program whose tests run threads against each other: its cases carry the label "tsan",
# and the target ostra_threaded_tests builds every such program, which is what `scripts/test --tsan`
# builds and runs under ThreadSanitizer.
function(ostra_add_test name)
    cmake_parse_arguments(ARG "THREADED" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} ostra_test_support GTest::gtest GTest::gmock GTest::gtest_main)
    set(properties TIMEOUT 300)
    if(ARG_THREADED)
        list(APPEND properties LABELS tsan)
        if(NOT TARGET ostra_threaded_tests)
            add_custom_target(ostra_threaded_tests)
        endif()
        add_dependencies(ostra_threaded_tests ${name})
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${properties})
endfunction()

# ostra_add_fuzzer(NAME SOURCE CORPUS DEPS ...): a fuzz target and a CTest case replaying its seeds.
function(ostra_add_fuzzer name source corpus)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    if(OSTRA_LIBFUZZER)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        add_test(NAME ${name}.replay COMMAND ${name} -runs=0 ${corpus})
    else()
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/fuzz/ReplayMain.cpp)
        add_test(NAME ${name}.replay COMMAND ${name} ${corpus})
    endif()
    set_tests_properties(${name}.replay PROPERTIES TIMEOUT 300)
endfunction()
