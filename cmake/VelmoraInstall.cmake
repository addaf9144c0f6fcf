# `cmake --install` puts Velmora where a desktop finds it. The programs go to a private folder, with only
# `velmora` linked into the binaries on PATH: the launchctl program must sit next to the application
# (it finds it there) and never on PATH, where it would stand in for another system's launchctl.
include(GNUInstallDirs)

set(velmora_program_dir ${CMAKE_INSTALL_LIBEXECDIR}/velmora)
set(VELMORA_INSTALLED_EXECUTABLE ${CMAKE_INSTALL_FULL_BINDIR}/velmora)

install(TARGETS velmora RUNTIME DESTINATION ${velmora_program_dir})
if(TARGET velmora_launchctl)
    install(TARGETS velmora_launchctl RUNTIME DESTINATION ${velmora_program_dir})
endif()
install(CODE "
    set(link \"\$ENV{DESTDIR}${CMAKE_INSTALL_FULL_BINDIR}/velmora\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}${CMAKE_INSTALL_FULL_BINDIR}\")
    file(CREATE_LINK \"${CMAKE_INSTALL_PREFIX}/${velmora_program_dir}/velmora\" \"\${link}\" SYMBOLIC)
    message(STATUS \"Linking: \${link}\")
")

configure_file(${PROJECT_SOURCE_DIR}/src/app/velmora.desktop.in ${PROJECT_BINARY_DIR}/velmora.desktop @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/velmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

set(velmora_icons ${PROJECT_SOURCE_DIR}/src/app/icons)
install(FILES ${velmora_icons}/velmora.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(side 16 22 24 32 48 64 128 256)
    install(FILES ${velmora_icons}/velmora-${side}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${side}x${side}/apps
            RENAME velmora.png)
endforeach()
