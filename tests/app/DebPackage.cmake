cmake_minimum_required(VERSION 3.25)
# Makes the Debian package with cpack, checks its name, its control fields and what it holds,
# unpacks it with dpkg-deb -x and runs each program of usr/bin from there with --version;
# lintian, where installed, must report no error. Every program the install rules install is
# checked: each has its compressed manual page, is listed in the metainfo and states the
# version.
# cmake -DBUILD=<build dir> -DWORK=<empty folder> -DVERSION=<project version>
#       -DPROGRAMS=<the programs the build installs> -P DebPackage.cmake
find_program(cpack cpack HINTS "${CMAKE_COMMAND}/.." REQUIRED)
find_program(dpkg_deb dpkg-deb REQUIRED)
find_program(dpkg dpkg REQUIRED)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

execute_process(COMMAND "${cpack}" -G DEB --config "${BUILD}/CPackConfig.cmake" -B "${WORK}"
                WORKING_DIRECTORY "${BUILD}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
execute_process(COMMAND "${dpkg}" --print-architecture OUTPUT_VARIABLE arch
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(deb "${WORK}/orvalo_${VERSION}_${arch}.deb")
if(NOT rc EQUAL 0 OR NOT EXISTS "${deb}")
    file(GLOB made "${WORK}/*.deb")
    message(FATAL_ERROR "cpack (${rc}) made \"${made}\", not ${deb}:\n${out}")
endif()

# The control fields.
execute_process(COMMAND "${dpkg_deb}" -f "${deb}" OUTPUT_VARIABLE control RESULT_VARIABLE rc)
foreach(want "Package: orvalo\n" "Version: ${VERSION}\n" "Architecture: ${arch}\n"
             "Section: electronics\n" "Homepage: https://" "Maintainer: [^\n]+ <[^@>]+@[^>]+>\n"
             "Depends: [^\n]*libqt6core6 " "Depends: [^\n]*libqt6serialport6 "
             "Depends: [^\n]*libqt6widgets6 " "Depends: [^\n]*libc6 "
             "Depends: [^\n]*libqt6sql6-sqlite" "Recommends: libqt6sql6-psql\n"
             "Description: [^\n]+\n [^\n]+")
    if(NOT control MATCHES "${want}")
        message(FATAL_ERROR "the control fields lack \"${want}\":\n${control}")
    endif()
endforeach()

# What it holds, unpacked.
set(root "${WORK}/root")
execute_process(COMMAND "${dpkg_deb}" -x "${deb}" "${root}" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -x (${rc}): ${err}")
endif()
set(id org.orvalo.Orvalo)
foreach(f usr/share/applications/${id}.desktop usr/share/metainfo/${id}.metainfo.xml
          usr/share/mime/packages/${id}.xml usr/share/icons/hicolor/scalable/apps/orvalo.svg
          usr/share/icons/hicolor/48x48/apps/orvalo.png
          usr/share/icons/hicolor/256x256/apps/orvalo.png usr/share/doc/orvalo/copyright
          usr/share/doc/orvalo/changelog.gz usr/share/doc/orvalo/README.md)
    if(NOT EXISTS "${root}/${f}")
        message(FATAL_ERROR "the package lacks ${f}")
    endif()
endforeach()
# The desktop caches belong to the system's triggers, not to the package.
foreach(f usr/share/mime/mime.cache usr/share/applications/mimeinfo.cache)
    if(EXISTS "${root}/${f}")
        message(FATAL_ERROR "the package holds the cache ${f}")
    endif()
endforeach()

file(READ "${root}/usr/share/metainfo/${id}.metainfo.xml" meta)
if(NOT meta MATCHES "<release version=\"${VERSION}\"")
    message(FATAL_ERROR "the metainfo's releases do not start at ${VERSION}")
endif()
file(GLOB programs "${root}/usr/bin/*")
set(held "")
foreach(program IN LISTS programs)
    get_filename_component(name "${program}" NAME)
    list(APPEND held "${name}")
endforeach()
set(installed ${PROGRAMS})
list(SORT held)
list(SORT installed)
if(NOT held STREQUAL installed OR NOT installed)
    message(FATAL_ERROR "the package holds the programs \"${held}\", the build installs \"${installed}\"")
endif()
foreach(program IN LISTS programs)
    get_filename_component(name "${program}" NAME)
    if(NOT EXISTS "${root}/usr/share/man/man1/${name}.1.gz")
        message(FATAL_ERROR "no compressed manual page for ${name}")
    endif()
    if(NOT meta MATCHES "<binary>${name}</binary>")
        message(FATAL_ERROR "the metainfo does not provide ${name}")
    endif()
    execute_process(COMMAND "${program}" --version RESULT_VARIABLE rc OUTPUT_VARIABLE version
                    ERROR_VARIABLE err)
    string(REPLACE "." "\\." version_rx "${VERSION}")
    if(NOT rc EQUAL 0 OR NOT version MATCHES "^[^\n]* ${version_rx}\n")
        message(FATAL_ERROR "${name} --version from the package (${rc}) does not state "
                            "${VERSION}:\n${version}${err}")
    endif()
endforeach()

find_program(lintian lintian)
if(lintian)
    execute_process(COMMAND "${lintian}" --tag-display-limit 0 "${deb}" OUTPUT_VARIABLE report
                    ERROR_VARIABLE report)
    if(report MATCHES "(^|\n)E: ")
        message(FATAL_ERROR "lintian reports errors:\n${report}")
    endif()
    message(STATUS "lintian:\n${report}")
endif()
file(REMOVE_RECURSE "${WORK}")
