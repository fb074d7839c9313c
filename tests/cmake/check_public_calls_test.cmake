# The public-call check against small trees made here: each case is a
# source of a library folder or of a program, and whether the check must
# refuse it.
#
#   cmake -DTX_SOURCE_DIR=<tree> -DWORK_DIR=<scratch> -P tests/cmake/check_public_calls_test.cmake

if(NOT TX_SOURCE_DIR OR NOT WORK_DIR)
    message(FATAL_ERROR "TX_SOURCE_DIR and WORK_DIR must be set")
endif()

# Ten public operations, as include/tx/ declares them.
set(header "#pragma once\n")
foreach(i RANGE 0 9)
    string(APPEND header "TX_API HRESULT TxOperation${i}(int value);\n")
endforeach()
string(APPEND header "TX_API const char* WINAPI\n    TxSplitDeclaration(int value);\n")

set(definition "HRESULT TxOperation0(int value) {\n    return value<s>\n}\n")

# name | folder/file | text | refused (1) or allowed (0); <s> stands for a
# semicolon, which a CMake list cannot hold
set(cases
    "entry definitions|codec/entries.cpp|${definition}const char* WINAPI TxSplitDeclaration(int) {\n    return \"\"<s>\n}\n|0"
    "a call inside a body|texture/create.cpp|int F() {\n    return TxOperation3(1)<s>\n}\n|1"
    "a call on a line of its own at the first column|blit/one_line.cpp|static int F() { return TxOperation1(2)<s> }\n|1"
    "a call after an assignment at the first column|mathlib/assign.cpp|int x = TxOperation2(0)<s>\n|1"
    "a call in a header|imagefile/reader.h|inline int F() { return TxOperation4(0)<s> }\n|1"
    "a call of the split declaration|format/table.cpp|void F() {\n    TxSplitDeclaration(1)<s>\n}\n|1"
    "a name in a comment|errors/words.cpp|// TxOperation5(0) says why\nint F() { return 0<s> }\n|0"
    "a longer name|platform/other.cpp|int F() {\n    return TxOperation5Core(0)<s>\n}\n|0"
    "the address of an entry|codec/table.cpp|auto* kEntry = &TxOperation6<s>\n|0"
    "a call from a program|viewer/main.cpp|int main() {\n    return TxOperation7(0)<s>\n}\n|0"
)

set(failures 0)
set(index 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 file)
    list(GET fields 2 text)
    list(GET fields 3 refused)
    string(REPLACE "<s>" ";" text "${text}")
    set(tree ${WORK_DIR}/case${index})
    math(EXPR index "${index} + 1")
    file(REMOVE_RECURSE ${tree})
    file(WRITE ${tree}/include/tx/public.h "${header}")
    string(REPLACE "<s>" ";" entries "${definition}")
    file(WRITE ${tree}/codec/entries.cpp "${entries}")
    file(WRITE ${tree}/${file} "${text}")
    execute_process(
        COMMAND ${CMAKE_COMMAND} -DTX_SOURCE_DIR=${tree}
            -P ${TX_SOURCE_DIR}/cmake/check_public_calls.cmake
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(refused AND result EQUAL 0)
        message(SEND_ERROR "${name}: not refused\n${output}")
        math(EXPR failures "${failures} + 1")
    elseif(NOT refused AND NOT result EQUAL 0)
        message(SEND_ERROR "${name}: refused\n${output}")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} cases of the public-call check went wrong")
endif()
