# Helpers that add the project's libraries, tests, fuzz targets and benchmarks the same way.

# ostra_add_library(NAME SOURCES ... DEPS ...): one static library per source folder.
function(ostra_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# ostra_add_test(NAME SOURCES ... DEPS ...): one GoogleTest program, each test a CTest case.
function(ostra_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} ostra_test_support GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 300)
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
