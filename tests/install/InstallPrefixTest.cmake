# Installs the build into temporary folders and checks that every file lands under the prefix given to
# `cmake --install`, that the PATH link leads to the installed program, and that the launcher's Exec=
# names that program; where desktop-file-validate is installed, the launcher must also pass it. Run with -DBUILD_DIR=<build> -DWORK_DIR=<scratch folder> -DCONFIGURED_PREFIX=<the
# build's CMAKE_INSTALL_PREFIX>.
#
# The staged install (DESTDIR) runs first: if the build still wrote outside its prefix, that write lands
# inside the staging folder and fails here, before the plain --prefix install could touch the machine.

foreach(var BUILD_DIR WORK_DIR CONFIGURED_PREFIX)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

find_program(desktop_file_validate desktop-file-validate)

function(fail message)
    message(FATAL_ERROR "${message}")
endfunction()

# The Exec= value unescaped as a desktop entry reader does: string escapes first, then the quoting rules.
function(exec_program out value)
    string(REPLACE "\\\\" "\\" value "${value}")
    if(value MATCHES "^\"(.*)\"$")
        set(value "${CMAKE_MATCH_1}")
        string(REGEX REPLACE "\\\\([\"`$\\\\])" "\\1" value "${value}")
    elseif(value MATCHES " ")
        fail("Exec= has an unquoted blank: ${value}")
    endif()
    string(REPLACE "%%" "%" value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(desktop_key out file key)
    file(STRINGS "${file}" lines REGEX "^${key}=")
    list(LENGTH lines count)
    if(NOT count EQUAL 1)
        fail("${file} has ${count} ${key}= lines")
    endif()
    string(REGEX REPLACE "^${key}=" "" value "${lines}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Installs to `prefix` (under `destdir` when given) and checks the result as seen from `root`, the folder
# that holds the prefix on disk.
function(check_install name destdir prefix)
    set(root "${destdir}${prefix}")
    if(destdir)
        set(env "DESTDIR=${destdir}")
    else()
        set(env "--unset=DESTDIR")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        fail("${name}: cmake --install failed (${status}):\n${output}")
    endif()

    # Nothing outside the prefix: the manifest (which names paths without DESTDIR) and the staging folder agree.
    file(STRINGS "${BUILD_DIR}/install_manifest.txt" installed)
    if(NOT installed)
        fail("${name}: the install manifest is empty")
    endif()
    foreach(path IN LISTS installed)
        string(FIND "${path}" "${prefix}/" at)
        if(NOT at EQUAL 0)
            fail("${name}: installed outside ${prefix}: ${path}")
        endif()
    endforeach()
    if(destdir)
        file(GLOB_RECURSE staged LIST_DIRECTORIES false "${destdir}/*")
        foreach(path IN LISTS staged)
            string(FIND "${path}" "${root}/" at)
            if(NOT at EQUAL 0)
                fail("${name}: staged outside the prefix: ${path}")
            endif()
        endforeach()
    endif()

    # The PATH link is relative and leads to the program, with launchctl beside it and not on PATH.
    set(link "${root}/bin/velmora")
    if(NOT IS_SYMLINK "${link}")
        fail("${name}: ${link} is not a link")
    endif()
    file(READ_SYMLINK "${link}" target)
    if(IS_ABSOLUTE "${target}")
        fail("${name}: ${link} points to the absolute ${target}")
    endif()
    file(REAL_PATH "${link}" program)
    file(REAL_PATH "${root}/libexec/velmora/velmora" expected)
    if(NOT program STREQUAL expected)
        fail("${name}: ${link} leads to ${program}, not ${expected}")
    endif()
    if(NOT EXISTS "${root}/libexec/velmora/launchctl" OR EXISTS "${root}/bin/launchctl")
        fail("${name}: launchctl must be beside the program and not in bin")
    endif()

    # The launcher starts the installed link, wherever the prefix is.
    set(launcher "${root}/share/applications/velmora.desktop")
    if(NOT EXISTS "${launcher}")
        fail("${name}: no launcher at ${launcher}")
    endif()
    desktop_key(exec "${launcher}" Exec)
    exec_program(exec_path "${exec}")
    desktop_key(try_exec "${launcher}" TryExec)
    string(REPLACE "\\\\" "\\" try_exec "${try_exec}")
    foreach(named "${exec_path}" "${try_exec}")
        if(NOT named STREQUAL "${prefix}/bin/velmora")
            fail("${name}: the launcher names ${named}, not ${prefix}/bin/velmora")
        endif()
        if(NOT EXISTS "${destdir}${named}")
            fail("${name}: the launcher's program ${destdir}${named} does not exist")
        endif()
    endforeach()
    # desktop-file-install refuses what this refuses, and desktops may skip such a launcher.
    if(desktop_file_validate)
        execute_process(COMMAND "${desktop_file_validate}" "${launcher}"
                        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
        if(NOT status EQUAL 0)
            fail("${name}: desktop-file-validate refuses the launcher (${status}):\n${output}")
        endif()
    endif()
endfunction()

set(configured_link "${CONFIGURED_PREFIX}/bin/velmora")
if(EXISTS "${configured_link}" OR IS_SYMLINK "${configured_link}")
    set(configured_link_before TRUE)
else()
    set(configured_link_before FALSE)
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
# A package build: staged under DESTDIR for a prefix that does not exist on this machine.
check_install(staged "${WORK_DIR}/stage" "/opt/velmora-install-test")
# A per-user install into a folder whose path needs quoting in Exec=.
check_install(user "" "${WORK_DIR}/home dir/$HOME's .local")

if(NOT configured_link_before AND (EXISTS "${configured_link}" OR IS_SYMLINK "${configured_link}"))
    fail("the install wrote ${configured_link} under the configure-time prefix")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
if(desktop_file_validate)
    message(STATUS "Installs stay under their prefix; desktop-file-validate accepts the launcher")
else()
    message(STATUS "Installs stay under their prefix (desktop-file-validate not installed: launcher not validated)")
endif()
