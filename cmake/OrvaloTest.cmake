# orvalo_add_test(NAME SOURCES file... LIBS lib... [GUI] [TIMEOUT seconds])
# One Qt Test binary, registered with CTest, on Qt's offscreen platform, with configuration,
# data and state folders of its own for each run (tests/support/HermeticStart.cpp). GUI tests
# (the window and end to end) carry the label "gui", and a modal dialog left open fails them
# within seconds (tests/support/ModalWatchdog.cpp). When ctest runs with ORVALO_GUI_PLATFORM set, each GUI
# test is registered a second time as NAME.PLATFORM with the label "display", on that platform
# (xcb under Xvfb, as scripts/test does), one at a time, as they share the display's focus:
#   ORVALO_GUI_PLATFORM=xcb ctest -L display
function(orvalo_add_test name)
    cmake_parse_arguments(T "GUI" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/HermeticStart.cpp)
    if(T_GUI)
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/ModalWatchdog.cpp)
    endif()
    target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    add_test(NAME ${name} COMMAND ${name})
    # The offscreen platform's own screen (800 x 800) is narrower than the window; GUI tests
    # see a desktop's screen, on which the window fits.
    set(env "QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/support/screen-1920x1080.json"
            "LC_ALL=C.UTF-8")
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
    if(T_GUI)
        set_tests_properties(${name} PROPERTIES LABELS gui)
        _orvalo_gui_on_display(${name} ${T_TIMEOUT})
    endif()
endfunction()

# Notes a GUI test of the calling folder for the file that ctest reads there at test time
# (written when the folder has been read, so that it names every binary).
function(_orvalo_gui_on_display name timeout)
    get_property(listed DIRECTORY PROPERTY ORVALO_GUI_TESTS)
    if(NOT listed)
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
                     ${CMAKE_CURRENT_BINARY_DIR}/gui_on_display.cmake)
        cmake_language(DEFER CALL _orvalo_write_gui_on_display)
    endif()
    set_property(DIRECTORY APPEND PROPERTY ORVALO_GUI_TESTS "${name}:${timeout}")
endfunction()

function(_orvalo_write_gui_on_display)
    get_property(listed DIRECTORY PROPERTY ORVALO_GUI_TESTS)
    set(content "# Written by orvalo_add_test: the GUI tests on ORVALO_GUI_PLATFORM.\n")
    string(APPEND content "if(DEFINED ENV{ORVALO_GUI_PLATFORM})\n")
    foreach(entry IN LISTS listed)
        string(REPLACE ":" ";" parts "${entry}")
        list(GET parts 0 name)
        list(GET parts 1 timeout)
        string(APPEND content
               "    add_test(${name}.\$ENV{ORVALO_GUI_PLATFORM} \"$<TARGET_FILE:${name}>\")\n"
               "    set_tests_properties(${name}.\$ENV{ORVALO_GUI_PLATFORM} PROPERTIES\n"
               "        ENVIRONMENT \"QT_QPA_PLATFORM=\$ENV{ORVALO_GUI_PLATFORM};LC_ALL=C.UTF-8\"\n"
               "        LABELS display RUN_SERIAL TRUE TIMEOUT ${timeout})\n")
    endforeach()
    string(APPEND content "endif()\n")
    file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/gui_on_display.cmake CONTENT "${content}")
endfunction()

# orvalo_install_program(TARGET)
# An executable that the install puts into the binary folder: built into bin/ of the build,
# beside the others as when installed, and noted in the global property ORVALO_PROGRAMS. That
# list is where the manual pages (data/man/TARGET.1, one each) and the packaging tests find
# the programs, so a new program is added here once.
function(orvalo_install_program name)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    set_property(GLOBAL APPEND PROPERTY ORVALO_PROGRAMS ${name})
endfunction()

# orvalo_add_library(NAME DEPS lib...)
# A subsystem library from the .cpp and .h files of the calling folder.
function(orvalo_add_library name)
    cmake_parse_arguments(L "" "" "DEPS" ${ARGN})
    file(GLOB cpp CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB hdr CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    file(GLOB ui CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
    if(cpp)
        add_library(${name} STATIC ${cpp} ${hdr} ${ui})
        target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${L_DEPS})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${L_DEPS})
    endif()
endfunction()

# orvalo_add_unprivileged_test(NAME FUNCTIONS function...)
# The functions of test binary NAME that skip for the superuser, registered once more as
# NAME.unprivileged: under root (as CI runs) they run as the user nobody through setpriv, so
# that they are not skipped; a skip there fails (cmake/RunUnprivileged.cmake).
function(orvalo_add_unprivileged_test name)
    cmake_parse_arguments(U "" "" "FUNCTIONS" ${ARGN})
    add_test(NAME ${name}.unprivileged
             COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:${name}> "-DFUNCTIONS=${U_FUNCTIONS}"
                     -P ${PROJECT_SOURCE_DIR}/cmake/RunUnprivileged.cmake)
    get_test_property(${name} ENVIRONMENT env)
    set_tests_properties(${name}.unprivileged PROPERTIES ENVIRONMENT "${env}" LABELS unprivileged)
endfunction()
