# Compiler flags shared by every target: warnings, sanitizers and the fuzzing mode.

add_compile_options(-Wall -Wextra)
if(OSTRA_WERROR)
    add_compile_options(-Werror)
endif()

if(OSTRA_SANITIZE AND OSTRA_TSAN)
    message(FATAL_ERROR "OSTRA_SANITIZE and OSTRA_TSAN exclude each other; use two build folders")
endif()
if(OSTRA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
if(OSTRA_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# With clang the fuzz targets are real libFuzzer programs, and every library gets the coverage
# hooks they feed on; with another compiler they are built around a driver that replays a corpus.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(OSTRA_LIBFUZZER ON)
    if(OSTRA_SANITIZE)
        add_compile_options(-fsanitize=fuzzer-no-link)
    endif()
else()
    set(OSTRA_LIBFUZZER OFF)
endif()
