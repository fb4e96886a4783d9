# The install rules: programs, desktop entry, icons, MIME type, metainfo and manual pages where
# a desktop looks for them, naming each other consistently.
# The programs are those the build installs (orvalo_install_program).
get_property(programs GLOBAL PROPERTY ORVALO_PROGRAMS)
add_test(NAME install_layout
         COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR}
                 -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/install-check -DVERSION=${PROJECT_VERSION}
                 "-DPROGRAMS=${programs}" -P ${CMAKE_CURRENT_SOURCE_DIR}/InstallLayout.cmake)
# The Debian package: made, unpacked and run. It and install_layout both install the build.
add_test(NAME deb_package
         COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR}
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/deb-check -DVERSION=${PROJECT_VERSION}
                 "-DPROGRAMS=${programs}" -P ${CMAKE_CURRENT_SOURCE_DIR}/DebPackage.cmake)
set_tests_properties(install_layout deb_package PROPERTIES RESOURCE_LOCK install_of_build)

# The desktop entry and the metainfo against the freedesktop rules, with the tools desktops
# use; skipped where they are not installed (desktop-file-utils, appstream).
function(orvalo_add_tool_test name tool)
    find_program(${tool}_PROGRAM ${tool})
    if(${tool}_PROGRAM)
        add_test(NAME ${name} COMMAND ${${tool}_PROGRAM} ${ARGN})
    else()
        add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "${tool} not found")
        set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "not found")
    endif()
endfunction()
orvalo_add_tool_test(desktop_entry_valid desktop-file-validate
                     ${PROJECT_SOURCE_DIR}/data/org.orvalo.Orvalo.desktop)
orvalo_add_tool_test(metainfo_valid appstreamcli validate --no-net
                     ${PROJECT_BINARY_DIR}/data/org.orvalo.Orvalo.metainfo.xml)

# The manual pages: troff without warnings, and in each page the options of its program's
# --help, no more and no fewer.
set(man_programs "")
foreach(program IN LISTS programs)
    list(APPEND man_programs $<TARGET_FILE:${program}>)
endforeach()
add_test(NAME man_pages
         COMMAND ${CMAKE_COMMAND} -DPAGES=${PROJECT_BINARY_DIR}/data/man "-DPROGRAMS=${man_programs}"
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/ManPages.cmake)
