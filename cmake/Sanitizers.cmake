# SPDX-License-Identifier: MIT
# Builds for finding faults rather than for shipping; each belongs in a build folder of its own.
#
# DIALSENTRY_SANITIZE: everything, the tests included, under AddressSanitizer (with LeakSanitizer)
#   and UndefinedBehaviorSanitizer. Undefined behaviour ends the program instead of being reported
#   and passed over, so it fails the test that met it.
# DIALSENTRY_FUZZ: the libFuzzer programs of fuzz/. They need clang; the code they reach is built
#   with coverage instrumentation for the fuzzer and under the same sanitizers.

option(DIALSENTRY_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(DIALSENTRY_FUZZ "Build the libFuzzer programs (needs CMAKE_CXX_COMPILER=clang++)" OFF)

if(DIALSENTRY_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "DIALSENTRY_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()

if(DIALSENTRY_SANITIZE OR DIALSENTRY_FUZZ)
    set(sanitizers address,undefined)
    if(DIALSENTRY_FUZZ)
        set(sanitizers fuzzer-no-link,${sanitizers})
    endif()
    # -O1 (after, so in place of, the build type's level): what the sanitizers are made for, with
    # reports that follow the source, in half the build time of -O3. -g1: line tables only, so a
    # report names file and line.
    add_compile_options(-fsanitize=${sanitizers} -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer -O1 -g1)
    add_link_options(-fsanitize=address,undefined)
endif()

# What the tests' environment needs under the sanitizers, to be appended to a test's ENVIRONMENT
# list (hence the leading ";"): third-party leaks suppressed, only those, and undefined behaviour
# reported with its stack.
set(DIALSENTRY_SANITIZER_ENVIRONMENT "")
if(DIALSENTRY_SANITIZE)
    string(APPEND DIALSENTRY_SANITIZER_ENVIRONMENT
        ";ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1"
        ";LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/lsan.supp"
        ";UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()

if(DIALSENTRY_FUZZ)
    add_subdirectory(fuzz)
endif()
