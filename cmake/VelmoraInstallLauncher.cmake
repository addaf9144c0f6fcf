# Runs inside `cmake --install`, where CMAKE_INSTALL_PREFIX is the prefix being installed to. Writes the
# launcher with Exec= and TryExec= naming `velmora` under that prefix and installs it.
#   VELMORA_DESKTOP_TEMPLATE   the .desktop template (placeholders @VELMORA_EXEC@, @VELMORA_TRY_EXEC@)
#   VELMORA_DESKTOP_OUTPUT     where the filled-in file is written before it is installed
#   VELMORA_BINDIR             the binaries folder, relative to the prefix or absolute
#   VELMORA_APPLICATIONS_DIR   the launchers folder, relative to the prefix or absolute

function(velmora_under_prefix out dir)
    if(IS_ABSOLUTE "${dir}")
        set(${out} "${dir}" PARENT_SCOPE)
    else()
        set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
    endif()
endfunction()

velmora_under_prefix(velmora_bindir "${VELMORA_BINDIR}")
velmora_under_prefix(velmora_applications "${VELMORA_APPLICATIONS_DIR}")
set(velmora_executable "${velmora_bindir}/velmora")
if(velmora_executable MATCHES "[\n\r]")
    message(FATAL_ERROR "A launcher cannot name a path with a line break: ${velmora_executable}")
endif()

# Exec= follows the desktop entry quoting rules: an argument with a reserved character is put in double
# quotes with ", `, $ and \ escaped; "%" is doubled (it starts field codes). Then, as every string value,
# each backslash is escaped once more.
set(velmora_exec "${velmora_executable}")
string(REPLACE "%" "%%" velmora_exec "${velmora_exec}")
if(velmora_exec MATCHES "[ \t\"'\\\\><~|&;$*?#()`]")
    string(REPLACE "\\" "\\\\" velmora_exec "${velmora_exec}")
    string(REPLACE "\"" "\\\"" velmora_exec "${velmora_exec}")
    string(REPLACE "`" "\\`" velmora_exec "${velmora_exec}")
    string(REPLACE "$" "\\$" velmora_exec "${velmora_exec}")
    set(velmora_exec "\"${velmora_exec}\"")
endif()
string(REPLACE "\\" "\\\\" VELMORA_EXEC "${velmora_exec}")
string(REPLACE "\\" "\\\\" VELMORA_TRY_EXEC "${velmora_executable}")

file(READ "${VELMORA_DESKTOP_TEMPLATE}" velmora_template)
file(CONFIGURE OUTPUT "${VELMORA_DESKTOP_OUTPUT}" CONTENT "${velmora_template}" @ONLY)
file(INSTALL DESTINATION "${velmora_applications}" TYPE FILE FILES "${VELMORA_DESKTOP_OUTPUT}")
