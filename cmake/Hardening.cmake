# SPDX-License-Identifier: MIT
# The hardening a distribution expects of the programs it ships, for every target: position-
# independent executables, a stack protector on every function that keeps arrays or lets the
# address of a local escape, checked variants of the libc calls whose buffer sizes the compiler
# knows, and relocations done at start, after which they are read-only (full RELRO).
# Include after Sanitizers.cmake and before the first target.

include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong)
add_link_options(LINKER:-z,relro,-z,now)

# _FORTIFY_SOURCE needs optimisation, so only the optimised build types get it. The sanitizers
# leave it out: the checked libc calls would bypass their interceptors. A level the builder has
# already chosen in CXXFLAGS (dpkg-buildflags sets one) is kept.
set(DIALSENTRY_FORTIFIED OFF)
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$"
   AND NOT DIALSENTRY_SANITIZE AND NOT DIALSENTRY_FUZZ)
    set(DIALSENTRY_FORTIFIED ON)
    if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
        add_compile_definitions(_FORTIFY_SOURCE=2)
    endif()
endif()
