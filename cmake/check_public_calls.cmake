# The public-call check: fails when a source of the library calls one of the
# public Tx operations. The public functions only check their arguments and
# forward to an internal core (or a slot of a dispatch table); inside the
# library every caller names that core, so that a call never runs the public
# entry's checks twice or re-enters it (docs/architecture.md).
#
#   cmake -DTX_SOURCE_DIR=<tree> -P cmake/check_public_calls.cmake
#
# The public operations are the functions that include/tx/ declares with
# TX_API under a Tx name. The Win32-style services, the runtime and its
# controls are the platform the library runs on, and are called as such.
# Allowed is the public entry's own definition: a line of a .cpp file that
# starts at its first column with the return type, as every definition does.

if(NOT TX_SOURCE_DIR)
    message(FATAL_ERROR "TX_SOURCE_DIR not set")
endif()

# The library's folders: everything but the viewer, the tools, the examples,
# the tests, the benchmarks and the fuzz targets.
set(library_folders errors platform mathlib format codec blit imagefile texture)

file(GLOB public_headers ${TX_SOURCE_DIR}/include/tx/*.h)
set(public_names)
foreach(header IN LISTS public_headers)
    file(READ ${header} text)
    string(REGEX MATCHALL "TX_API[^;(]*[^A-Za-z0-9_](Tx[A-Za-z0-9_]+)[ \t\r\n]*\\(" declared
        "${text}")
    foreach(declaration IN LISTS declared)
        string(REGEX REPLACE ".*[^A-Za-z0-9_](Tx[A-Za-z0-9_]+)[ \t\r\n]*\\($" "\\1" name
            "${declaration}")
        list(APPEND public_names ${name})
    endforeach()
endforeach()
list(REMOVE_DUPLICATES public_names)
list(LENGTH public_names name_count)
if(name_count LESS 10)
    message(FATAL_ERROR "found only ${name_count} public Tx operations in include/tx/: "
        "the check no longer reads the headers as written")
endif()
string(REPLACE ";" "|" name_pattern "${public_names}")

set(sources)
foreach(folder IN LISTS library_folders)
    file(GLOB_RECURSE found RELATIVE ${TX_SOURCE_DIR}
        ${TX_SOURCE_DIR}/${folder}/*.h ${TX_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${found})
endforeach()
list(SORT sources)

set(errors 0)
set(definitions 0)
foreach(source IN LISTS sources)
    # Lines that name a public operation followed by an opening parenthesis;
    # a line holding a semicolon comes as its pieces, each still a match.
    file(STRINGS ${TX_SOURCE_DIR}/${source} lines REGEX "Tx[A-Z]")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "//.*$" "" code "${line}")
        if(NOT code MATCHES "(^|[^A-Za-z0-9_&])(${name_pattern})[ \t]*\\(")
            continue()
        endif()
        set(name "${CMAKE_MATCH_2}")
        if(source MATCHES "\\.cpp$" AND code MATCHES "^[A-Za-z_][^=]*[ *&]${name}[ \t]*\\(")
            math(EXPR definitions "${definitions} + 1")
            continue()
        endif()
        string(STRIP "${code}" shown)
        message(SEND_ERROR "${source}: calls the public ${name}: call its internal core "
            "instead (${shown})")
        math(EXPR errors "${errors} + 1")
    endforeach()
endforeach()

list(LENGTH sources count)
if(errors GREATER 0)
    message(FATAL_ERROR "${errors} calls of public operations inside the library")
endif()
message(STATUS "public-call check: ${count} sources, ${name_count} public operations, "
    "${definitions} public entries defined, no call of one inside the library")
