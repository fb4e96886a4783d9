cmake_minimum_required(VERSION 3.25)
# Installs the build into a folder of its own and checks what a desktop finds there: the
# programs, the desktop entry with its two ways to start and the data files it opens, the icon
# it names at every size, the MIME type, the AppStream metainfo and the manual pages, and that
# these name each other consistently.
# cmake -DBUILD=<build dir> -DPREFIX=<empty folder> -DVERSION=<project version>
#       -DPROGRAMS=<the programs the build installs, orvalo_install_program> -P InstallLayout.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "install failed: ${rc}")
endif()

set(id org.orvalo.Orvalo)
set(programs ${PROGRAMS})
# The desktop entry starts orvalo, and its second way to start needs orvalo-sim beside it.
if(NOT "orvalo" IN_LIST programs OR NOT "orvalo-sim" IN_LIST programs)
    message(FATAL_ERROR "the programs installed (\"${programs}\") lack orvalo or orvalo-sim")
endif()
set(wanted share/applications/${id}.desktop share/metainfo/${id}.metainfo.xml
           share/mime/packages/${id}.xml share/icons/hicolor/scalable/apps/orvalo.svg
           share/doc/orvalo/LICENSE share/doc/orvalo/README.md
           share/doc/orvalo/docs/screenshot.png)
foreach(p IN LISTS programs)
    list(APPEND wanted bin/${p} share/man/man1/${p}.1)
endforeach()
foreach(f IN LISTS wanted)
    if(NOT EXISTS "${PREFIX}/${f}")
        message(FATAL_ERROR "not installed: ${f}")
    endif()
endforeach()

# The desktop entry: keys per section.
file(STRINGS "${PREFIX}/share/applications/${id}.desktop" lines)
set(section "")
set(found "")
foreach(line IN LISTS lines)
    if(line MATCHES "^\\[(.*)\\]$")
        set(section "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^(Exec|Icon|Name|Actions|MimeType)=(.*)$")
        list(APPEND found "${section}|${CMAKE_MATCH_1}=${CMAKE_MATCH_2}")
        if(section STREQUAL "Desktop Entry")
            set(entry_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
        endif()
    endif()
endforeach()
foreach(want "Desktop Entry|Exec=orvalo %f" "Desktop Entry|Icon=orvalo"
             "Desktop Entry|Actions=simulate" "Desktop Action simulate|Exec=orvalo --simulate"
             "Desktop Action simulate|Name=Simulated instrument")
    if(NOT want IN_LIST found)
        message(FATAL_ERROR "desktop entry lacks \"${want}\"; it has: ${found}")
    endif()
endforeach()

# The icon the entry names, as SVG and at the theme's pixel sizes, each PNG of its size.
set(icon "${entry_Icon}")
foreach(size 48 64 128 256)
    set(png "${PREFIX}/share/icons/hicolor/${size}x${size}/apps/${icon}.png")
    if(NOT EXISTS "${png}")
        message(FATAL_ERROR "no ${size} px icon ${icon}.png")
    endif()
    file(READ "${png}" head HEX LIMIT 24)
    string(SUBSTRING "${head}" 0 16 magic)
    string(SUBSTRING "${head}" 32 8 width)
    string(SUBSTRING "${head}" 40 8 height)
    math(EXPR width "0x${width}")
    math(EXPR height "0x${height}")
    if(NOT magic STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL size OR NOT height EQUAL size)
        message(FATAL_ERROR "${png}: not a ${size} x ${size} PNG (${magic}, ${width} x ${height})")
    endif()
endforeach()

# The MIME type of the data file: the one the entry opens and the metainfo provides.
file(READ "${PREFIX}/share/mime/packages/${id}.xml" mime)
if(NOT mime MATCHES "<mime-type type=\"([^\"]+)\">" OR NOT mime MATCHES "<glob pattern=\"\\*\\.ovd\"/>")
    message(FATAL_ERROR "the MIME package declares no type for *.ovd:\n${mime}")
endif()
string(REGEX MATCH "<mime-type type=\"([^\"]+)\">" _ "${mime}")
set(type "${CMAKE_MATCH_1}")
if(NOT "${entry_MimeType}" MATCHES "(^|;)${type};")
    message(FATAL_ERROR "the desktop entry opens \"${entry_MimeType}\", not ${type}")
endif()
find_program(update_mime update-mime-database)
if(update_mime)
    # It notes on standard error that the scratch folder is not searched by desktops.
    execute_process(COMMAND "${update_mime}" "${PREFIX}/share/mime" RESULT_VARIABLE rc
                    ERROR_VARIABLE err)
    file(READ "${PREFIX}/share/mime/globs2" globs)
    if(NOT rc EQUAL 0 OR NOT globs MATCHES ":${type}:\\*\\.ovd")
        message(FATAL_ERROR "update-mime-database (${rc}) ${err}: *.ovd is not ${type}")
    endif()
endif()

# The metainfo: named by the id, launching the entry, this version, the licence that the
# program itself states, the type and the programs installed here.
file(READ "${PREFIX}/share/metainfo/${id}.metainfo.xml" meta)
foreach(want "<id>${id}</id>" "<launchable type=\"desktop-id\">${id}.desktop</launchable>"
             "<release version=\"${VERSION}\"" "<mediatype>${type}</mediatype>"
             "<screenshot type=\"default\">")
    string(FIND "${meta}" "${want}" at)
    if(at LESS 0)
        message(FATAL_ERROR "the metainfo lacks ${want}")
    endif()
endforeach()
string(REGEX MATCHALL "<binary>[^<]+</binary>" binaries "${meta}")
set(provided "")
foreach(b IN LISTS binaries)
    string(REGEX REPLACE "</?binary>" "" b "${b}")
    list(APPEND provided "${b}")
    if(NOT EXISTS "${PREFIX}/bin/${b}")
        message(FATAL_ERROR "the metainfo provides ${b}, which is not installed")
    endif()
endforeach()
foreach(p IN LISTS programs)
    if(NOT p IN_LIST provided)
        message(FATAL_ERROR "${p} is installed, but the metainfo does not provide it")
    endif()
endforeach()
execute_process(COMMAND "${PREFIX}/bin/orvalo" --version OUTPUT_VARIABLE version
                RESULT_VARIABLE rc)
string(REGEX MATCH "<project_license>([^<]+)</project_license>" _ "${meta}")
set(licence "${CMAKE_MATCH_1}")
if(NOT rc EQUAL 0 OR NOT licence OR NOT version MATCHES "^Orvalo ${VERSION}\nLicence: ${licence} ")
    message(FATAL_ERROR "orvalo --version (${rc}) does not state ${VERSION} and ${licence}:\n"
                        "${version}")
endif()
find_program(appstreamcli appstreamcli)
if(appstreamcli)
    # Across the tree: the metainfo finds its desktop entry.
    execute_process(COMMAND "${appstreamcli}" validate-tree --no-net "${PREFIX}"
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "appstreamcli validate-tree (${rc}):\n${out}")
    endif()
endif()

# The installed program runs from there and explains both options.
execute_process(COMMAND "${PREFIX}/bin/orvalo" --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT help MATCHES "--port COM1=/dev/" OR NOT help MATCHES "--simulate=")
    message(FATAL_ERROR "orvalo --help (${rc}):\n${help}")
endif()
# The analysis program runs from there too.
if("orvalo-analyse" IN_LIST programs)
    execute_process(COMMAND "${PREFIX}/bin/orvalo-analyse" --help OUTPUT_VARIABLE help
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0 OR NOT help MATCHES "--point Va=250,Vg=-2")
        message(FATAL_ERROR "orvalo-analyse --help (${rc}):\n${help}")
    endif()
endif()

# The library program too, on a library of its own.
if("orvalo-library" IN_LIST programs)
    execute_process(COMMAND "${PREFIX}/bin/orvalo-library" --help OUTPUT_VARIABLE help
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0 OR NOT help MATCHES "export ID OUT.ovd")
        message(FATAL_ERROR "orvalo-library --help (${rc}):\n${help}")
    endif()
    execute_process(COMMAND "${PREFIX}/bin/orvalo-library" --library "${PREFIX}-lib.sqlite" list
                            --json
                    OUTPUT_VARIABLE listed ERROR_VARIABLE err RESULT_VARIABLE rc)
    file(REMOVE "${PREFIX}-lib.sqlite")
    if(NOT rc EQUAL 0 OR NOT listed STREQUAL "{\"tubes\":[]}\n")
        message(FATAL_ERROR "orvalo-library list (${rc}): ${listed}${err}")
    endif()
endif()

# The measuring program too: its usage, and a bad argument refused with status 2 before any
# port is opened.
if("orvalo-measure" IN_LIST programs)
    execute_process(COMMAND "${PREFIX}/bin/orvalo-measure" --help OUTPUT_VARIABLE help
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0 OR NOT help MATCHES "--bias-test Va=V,Ia=MA")
        message(FATAL_ERROR "orvalo-measure --help (${rc}):\n${help}")
    endif()
    execute_process(COMMAND "${PREFIX}/bin/orvalo-measure" --port /dev/null --type 9
                    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
    if(NOT rc EQUAL 2 OR NOT err MATCHES "--type 9" OR NOT out STREQUAL "")
        message(FATAL_ERROR "orvalo-measure --type 9 (${rc}): ${out}${err}")
    endif()
endif()

# A package build stages into DESTDIR: the same files, but no caches of the prefix's desktop
# databases, which belong to the system's triggers.
set(stage "${PREFIX}-stage")
file(REMOVE_RECURSE "${stage}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${stage}"
                        "${CMAKE_COMMAND}" --install "${BUILD}" --prefix /usr
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0 OR NOT EXISTS "${stage}/usr/share/mime/packages/${id}.xml"
   OR EXISTS "${stage}/usr/share/mime/mime.cache"
   OR EXISTS "${stage}/usr/share/applications/mimeinfo.cache")
    message(FATAL_ERROR "staged install (${rc}) into ${stage} is not the bare file set")
endif()
file(REMOVE_RECURSE "${PREFIX}" "${stage}")
