# Man pages are made from each program's own --help and --version (help2man),
# so that a page never tells other options than its program takes.
find_program(QUILLFOLD_HELP2MAN help2man)
if(NOT QUILLFOLD_HELP2MAN)
    message(FATAL_ERROR "help2man not found: install the Debian package help2man")
endif()

# quillfold_man_page(TARGET SUMMARY): writes man/TARGET.1 in the build folder
# from the built program and man/TARGET.h2m (the sections --help has no room
# for), and installs it in section 1.
function(quillfold_man_page target summary)
    set(page ${CMAKE_BINARY_DIR}/man/${target}.1)
    set(extra ${CMAKE_SOURCE_DIR}/man/${target}.h2m)
    add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND ${QUILLFOLD_HELP2MAN} --no-info --section=1 --name=${summary} --include=${extra}
                --output=${page} $<TARGET_FILE:${target}>
        DEPENDS ${target} ${extra}
        COMMENT "Writing the man page of ${target}"
        VERBATIM)
    add_custom_target(${target}_man ALL DEPENDS ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
