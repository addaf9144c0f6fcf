find_package(GTest REQUIRED)
include(GoogleTest)

# velmora_add_test(<name> SOURCES ... LIBS ... [GUI] [DBUS] [SLOW] [TZ <zone>] [LABEL <label>] [ENV k=v ...])
# Builds one test executable and registers its tests with a fixed locale, time zone and the
# offscreen platform, so results never depend on the machine they run on. DBUS runs the tests on a
# private session bus of their own. SLOW marks tests that wait on real children or a real minute: a
# parallel ctest starts them first, so that they overlap the quick ones instead of trailing the run.
function(velmora_add_test name)
    cmake_parse_arguments(ARG "GUI;DBUS;SLOW" "TZ;LABEL" "SOURCES;LIBS;ENV" ${ARGN})
    if(NOT ARG_TZ)
        set(ARG_TZ "UTC")
    endif()
    if(ARG_GUI)
        set(main_lib velmora_test_main_gui)
    else()
        set(main_lib velmora_test_main_core)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${main_lib} velmora_test_support GTest::gtest GTest::gmock)
    velmora_set_warnings(${name})
    if(ARG_DBUS)
        # gtest_discover_tests runs both the listing and every test through the emulator.
        set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
            "dbus-run-session;--config-file=${PROJECT_SOURCE_DIR}/tests/data/dbus/session.conf;--")
    endif()
    set(env "QT_QPA_PLATFORM=offscreen" "LANG=C.UTF-8" "LC_ALL=C.UTF-8" "TZ=${ARG_TZ}"
            "VELMORA_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "VELMORA_BINARY_DIR=${PROJECT_BINARY_DIR}" ${ARG_ENV})
    if(NOT ARG_LABEL)
        set(ARG_LABEL ${name})
    endif()
    # gtest_discover_tests flattens list-valued properties in PRE_TEST mode, so an ENVIRONMENT list would
    # keep only its first entry (and turn the rest, labels included, into bogus property names). The
    # variables go to env(1) as the launcher instead, in front of any launcher set above; discovery
    # runs through it too.
    get_target_property(launcher ${name} CROSSCOMPILING_EMULATOR)
    if(NOT launcher)
        set(launcher "")
    endif()
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "env;${env};${launcher}")
    set(cost 0)
    if(ARG_SLOW)
        set(cost 100)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT 300 COST ${cost})
endfunction()
