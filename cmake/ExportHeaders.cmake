# Each library makes only its own headers visible to the targets that link it. The headers of
# its sources are linked (symbolically) under <build>/exported/<target>/ at their paths in the
# source tree, and that folder is the library's public include folder; nothing else of the tree
# is. So "core/CplData.h" resolves only in a target that links qcc_core, and a file of a lower
# layer that includes a higher one fails to compile.
function(qcc_export_headers target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(root ${CMAKE_BINARY_DIR}/exported/${target})
    file(REMOVE_RECURSE ${root})
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.h$")
            continue()
        endif()
        if(IS_ABSOLUTE ${source})
            set(path ${source})
        else()
            set(path ${source_dir}/${source})
        endif()
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
        if(relative MATCHES "^\\.\\.")
            continue() # generated outside the source tree
        endif()
        get_filename_component(folder ${root}/${relative} DIRECTORY)
        file(MAKE_DIRECTORY ${folder})
        file(CREATE_LINK ${path} ${root}/${relative} SYMBOLIC)
    endforeach()
    target_include_directories(${target} PUBLIC ${root})
endfunction()
