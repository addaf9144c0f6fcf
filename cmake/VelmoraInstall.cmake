# `cmake --install` puts Velmora where a desktop finds it. The programs go to a private folder, with only
# `velmora` linked into the binaries on PATH: the launchctl program must sit next to the application
# (it finds it there) and never on PATH, where it would stand in for another system's launchctl.
#
# Everything lands under the prefix given at install time (`cmake --install --prefix P`, and DESTDIR for
# staging), not the one the build was configured with: the PATH link is relative and the launcher's
# Exec= is written when installing.
include(GNUInstallDirs)

set(velmora_program_dir ${CMAKE_INSTALL_LIBEXECDIR}/velmora)

install(TARGETS velmora RUNTIME DESTINATION ${velmora_program_dir})
if(TARGET velmora_launchctl)
    install(TARGETS velmora_launchctl RUNTIME DESTINATION ${velmora_program_dir})
endif()

# A relative link made here is installed as a link, so it points into whichever prefix receives it. Only
# absolute install folders (outside any prefix by choice) tie it to the configure-time prefix.
foreach(dir BINDIR LIBEXECDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
        set(velmora_link_${dir} "${CMAKE_INSTALL_${dir}}")
    else()
        set(velmora_link_${dir} "/prefix/${CMAKE_INSTALL_${dir}}")
    endif()
endforeach()
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_LIBEXECDIR}")
    set(velmora_link_BINDIR "${CMAKE_INSTALL_FULL_BINDIR}")
    set(velmora_link_LIBEXECDIR "${CMAKE_INSTALL_FULL_LIBEXECDIR}")
endif()
file(RELATIVE_PATH velmora_link_target "${velmora_link_BINDIR}" "${velmora_link_LIBEXECDIR}/velmora/velmora")
set(velmora_link "${PROJECT_BINARY_DIR}/install/bin/velmora")
file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/install/bin")
file(CREATE_LINK "${velmora_link_target}" "${velmora_link}" SYMBOLIC)
install(FILES "${velmora_link}" DESTINATION ${CMAKE_INSTALL_BINDIR})

# The launcher names the installed link by its absolute path, so it starts Velmora whether or not the
# prefix's bin folder is on the desktop session's PATH.
install(CODE "
    set(VELMORA_DESKTOP_TEMPLATE \"${PROJECT_SOURCE_DIR}/src/app/velmora.desktop.in\")
    set(VELMORA_DESKTOP_OUTPUT \"${PROJECT_BINARY_DIR}/install/velmora.desktop\")
    set(VELMORA_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(VELMORA_APPLICATIONS_DIR \"${CMAKE_INSTALL_DATADIR}/applications\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/VelmoraInstallLauncher.cmake\")
")

set(velmora_icons ${PROJECT_SOURCE_DIR}/src/app/icons)
install(FILES ${velmora_icons}/velmora.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(side 16 22 24 32 48 64 128 256)
    install(FILES ${velmora_icons}/velmora-${side}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${side}x${side}/apps
            RENAME velmora.png)
endforeach()
