cmake_minimum_required(VERSION 3.25)
# Installs the build into a folder of its own and checks what a desktop finds there: the
# programs in bin, the desktop entry with its two ways to start, and the icon it names.
# cmake -DBUILD=<build dir> -DPREFIX=<empty folder> -P InstallLayout.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "install failed: ${rc}")
endif()

foreach(f bin/orvalo bin/orvalo-sim bin/orvalo-analyse share/applications/orvalo.desktop
          share/icons/hicolor/scalable/apps/orvalo.svg)
    if(NOT EXISTS "${PREFIX}/${f}")
        message(FATAL_ERROR "not installed: ${f}")
    endif()
endforeach()

file(STRINGS "${PREFIX}/share/applications/orvalo.desktop" lines)
set(section "")
set(found "")
foreach(line IN LISTS lines)
    if(line MATCHES "^\\[(.*)\\]$")
        set(section "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^(Exec|Icon|Name|Actions)=(.*)$")
        list(APPEND found "${section}|${CMAKE_MATCH_1}=${CMAKE_MATCH_2}")
    endif()
endforeach()
foreach(want "Desktop Entry|Exec=orvalo" "Desktop Entry|Icon=orvalo"
             "Desktop Entry|Actions=simulate" "Desktop Action simulate|Exec=orvalo --simulate"
             "Desktop Action simulate|Name=Simulated instrument")
    if(NOT want IN_LIST found)
        message(FATAL_ERROR "desktop entry lacks \"${want}\"; it has: ${found}")
    endif()
endforeach()

# The installed program runs from there and explains both options.
execute_process(COMMAND "${PREFIX}/bin/orvalo" --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT help MATCHES "--port COM1=/dev/" OR NOT help MATCHES "--simulate=")
    message(FATAL_ERROR "orvalo --help (${rc}):\n${help}")
endif()
# The analysis program runs from there too.
execute_process(COMMAND "${PREFIX}/bin/orvalo-analyse" --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT help MATCHES "--point Va=250,Vg=-2")
    message(FATAL_ERROR "orvalo-analyse --help (${rc}):\n${help}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
