# The layer check: fails when a source of the library, the runtime or the
# viewer includes a file of a layer above its own. The order is that of
# docs/architecture.md, lowest first; a layer may include its own files and
# those of every layer below it. Each layer is a folder: a file belongs to
# the layer of its folder, and no file is placed apart from it.
#
#   cmake -DTX_SOURCE_DIR=<tree> -P cmake/check_layers.cmake
#
# Every source must belong to a layer, so that a new folder is placed in the
# order before it builds.

if(NOT TX_SOURCE_DIR)
    message(FATAL_ERROR "TX_SOURCE_DIR not set")
endif()

# Layers, lowest first: a name, then the folders (ending in /) that belong
# to it. A file belongs to the layer of its longest matching folder.
set(tx_layers
    "public:include/"
    "errors:errors/"
    "platform-win32:platform/win32/"
    "platform-layouts:platform/"
    "platform-raster:platform/raster/"
    "platform-runtime:platform/runtime/"
    "mathlib:mathlib/"
    "format:format/"
    "codec:codec/"
    "blit:blit/"
    "imagefile:imagefile/"
    "texture:texture/"
    "viewer:viewer/")

# A layer is made of folders: a single file placed apart from its folder would
# hide an arrow back up in the drawing of the includes.
foreach(layer IN LISTS tx_layers)
    string(REGEX REPLACE "^[^:]*:" "" members "${layer}")
    string(REPLACE "," ";" members "${members}")
    foreach(member IN LISTS members)
        if(NOT member MATCHES "/$")
            message(FATAL_ERROR "layer '${layer}': ${member} is not a folder")
        endif()
    endforeach()
endforeach()

# Sets ${out} to the index of the layer of `path` (relative to the tree), or
# -1 when no layer holds it.
function(tx_layer_of path out)
    set(best -1)
    set(bestLength 0)
    set(index 0)
    foreach(layer IN LISTS tx_layers)
        string(REGEX REPLACE "^[^:]*:" "" members "${layer}")
        string(REPLACE "," ";" members "${members}")
        foreach(member IN LISTS members)
            string(LENGTH "${member}" length)
            string(SUBSTRING "${path}" 0 ${length} head)
            if(head STREQUAL member AND length GREATER bestLength)
                set(best ${index})
                set(bestLength ${length})
            endif()
        endforeach()
        math(EXPR index "${index} + 1")
    endforeach()
    set(${out} ${best} PARENT_SCOPE)
endfunction()

function(tx_layer_name index out)
    list(GET tx_layers ${index} layer)
    string(REGEX REPLACE ":.*$" "" name "${layer}")
    set(${out} ${name} PARENT_SCOPE)
endfunction()

set(folders include errors platform mathlib format codec blit imagefile texture viewer)
set(sources)
foreach(folder IN LISTS folders)
    file(GLOB_RECURSE found RELATIVE ${TX_SOURCE_DIR}
        ${TX_SOURCE_DIR}/${folder}/*.h ${TX_SOURCE_DIR}/${folder}/*.cpp
        ${TX_SOURCE_DIR}/${folder}/*.c)
    list(APPEND sources ${found})
endforeach()
list(SORT sources)

set(errors 0)
set(checked 0)
foreach(source IN LISTS sources)
    tx_layer_of("${source}" own)
    if(own EQUAL -1)
        message(SEND_ERROR "${source}: in no layer; place it in cmake/check_layers.cmake")
        math(EXPR errors "${errors} + 1")
        continue()
    endif()
    file(STRINGS ${TX_SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    get_filename_component(sourceFolder "${source}" DIRECTORY)
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
        # Paths are written from the top of the tree; a name beside the file
        # also counts.
        if(EXISTS ${TX_SOURCE_DIR}/${included})
            set(target "${included}")
        elseif(EXISTS ${TX_SOURCE_DIR}/include/${included})
            set(target "include/${included}")
        elseif(EXISTS ${TX_SOURCE_DIR}/${sourceFolder}/${included})
            set(target "${sourceFolder}/${included}")
        else()
            continue()
        endif()
        tx_layer_of("${target}" theirs)
        if(theirs GREATER own)
            tx_layer_name(${own} ownName)
            tx_layer_name(${theirs} theirName)
            message(SEND_ERROR
                "${source} (layer ${ownName}) includes ${target} (layer ${theirName}, above it)")
            math(EXPR errors "${errors} + 1")
        endif()
        math(EXPR checked "${checked} + 1")
    endforeach()
endforeach()

list(LENGTH sources count)
if(errors GREATER 0)
    message(FATAL_ERROR "layer check: ${errors} upward include(s) in ${count} sources")
endif()
message(STATUS "layer check: ${count} sources, ${checked} includes, none upward")
