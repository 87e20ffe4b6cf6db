# Lets users of a target include `folder` as "name/...", and nothing that lies beside it.
function(orn_expose_headers target scope folder name)
    set(root "${PROJECT_BINARY_DIR}/headers/${target}")
    get_filename_component(parent "${root}/${name}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${folder}" "${root}/${name}" SYMBOLIC)
    target_include_directories(${target} ${scope} "${root}")
endfunction()

# Drops the *_win32.cpp or *_posix.cpp files that belong to the other build.
function(orn_select_sources list)
    if(WIN32)
        list(FILTER ${list} EXCLUDE REGEX "_posix\\.cpp$")
    else()
        list(FILTER ${list} EXCLUDE REGEX "_win32\\.cpp$")
    endif()
    set(${list} ${${list}} PARENT_SCOPE)
endfunction()

# orn_library(NAME SOURCES file... [USES target...])
# The current folder as a library. It sees the headers of what it USES only, so an include that points the wrong way
# does not compile.
function(orn_library name)
    cmake_parse_arguments(arg "" "" "SOURCES;USES" ${ARGN})
    orn_select_sources(arg_SOURCES)
    add_library(${name} STATIC ${arg_SOURCES})
    target_link_libraries(${name} PUBLIC ${arg_USES})
    file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
    orn_expose_headers(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}" "${folder}")
endfunction()
