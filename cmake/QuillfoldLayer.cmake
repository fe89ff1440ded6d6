# One static library per layer of the program. A layer links only the layers
# below it, and its sources may include only their headers: a check run with
# every build fails on an include that reaches sideways or up.
#
# quillfold_layer(NAME FOLDER LAYERS <folders it may include> LIBRARIES <what it links>
#                 [PROGRAM <the source of a program's main, left out of the library>])
function(quillfold_layer name folder)
    cmake_parse_arguments(PARSE_ARGV 2 layer "" "PROGRAM" "LAYERS;LIBRARIES")
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    set(library_sources ${sources})
    if(layer_PROGRAM)
        list(REMOVE_ITEM library_sources ${CMAKE_SOURCE_DIR}/${folder}/${layer_PROGRAM})
    endif()
    add_library(${name} STATIC ${library_sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${layer_LIBRARIES})

    set(stamp ${CMAKE_BINARY_DIR}/layers/${folder}.checked)
    list(JOIN layer_LAYERS "," allowed)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} "-DALLOWED=${folder},${allowed}"
                -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DSTAMP=${stamp} -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayer.cmake
        DEPENDS ${sources} ${CMAKE_SOURCE_DIR}/cmake/CheckLayer.cmake
        COMMENT "Checking the includes of ${folder}/")
    add_custom_target(${name}_layer_check DEPENDS ${stamp})
    add_dependencies(${name} ${name}_layer_check)
endfunction()
