cmake_minimum_required(VERSION 3.25)
# Runs test functions that skip for the superuser (file permissions do not bind it) as a user
# they bind: run as root, the binary is copied to a folder of its own that every user may read
# and run as nobody through setpriv; run by anyone else, it runs as it is. A skip fails, so
# that a user change that did not happen cannot pass unnoticed.
# cmake -DBINARY=<test binary> -DFUNCTIONS=<function;...> -P RunUnprivileged.cmake
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(name "${BINARY}" NAME)
set(command "${BINARY}")
set(scratch "")
if(uid EQUAL 0)
    find_program(setpriv setpriv REQUIRED)
    string(RANDOM LENGTH 12 tag)
    set(scratch "/tmp/orvalo-unprivileged-${tag}")
    file(MAKE_DIRECTORY "${scratch}")
    file(CHMOD "${scratch}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                        GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    file(COPY "${BINARY}" DESTINATION "${scratch}"
         FILE_PERMISSIONS OWNER_READ OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                          WORLD_EXECUTE)
    # nobody:nogroup, no supplementary groups; HOME and TMPDIR where that user may write.
    set(command "${CMAKE_COMMAND}" -E env HOME=/tmp TMPDIR=/tmp "${setpriv}" --reuid=65534
                --regid=65534 --clear-groups -- "${scratch}/${name}")
endif()
execute_process(COMMAND ${command} ${FUNCTIONS} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
if(scratch)
    file(REMOVE_RECURSE "${scratch}")
endif()
message("${out}")
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name} ${FUNCTIONS} (uid ${uid}, run as an unprivileged user): ${rc}")
endif()
if(out MATCHES "(^|\n)SKIP ")
    message(FATAL_ERROR "${name} ${FUNCTIONS} skipped although run as an unprivileged user")
endif()
