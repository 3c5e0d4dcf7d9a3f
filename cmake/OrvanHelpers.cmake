# Project-wide helpers for libraries, tests and benchmarks.

# Core (window-less) targets make every text encoding choice explicit.
function(orvan_core_target target)
    target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII)
endfunction()

# orvan_add_test(NAME <name> SOURCES <files...> [LIBS <libs...>] LABEL core|ui|slow)
# One GoogleTest executable; every test case becomes its own CTest test, which runs in its own process
# with private HOME and XDG folders (see tests/support/TestEnvironment). Window tests run offscreen.
# "slow" tests are window-less like "core" ones but stay out of the sanitizer run, where they would take too long.
function(orvan_add_test)
    cmake_parse_arguments(ARG "" "NAME;LABEL" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_LABEL MATCHES "^(core|ui|slow)$")
        message(FATAL_ERROR "orvan_add_test(${ARG_NAME}): LABEL must be core, ui or slow")
    endif()
    set(main ${ARG_LABEL})
    set(timeout 120)
    if(ARG_LABEL STREQUAL "slow")
        set(main core)
        set(timeout 600)
    endif()
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} orvan_test_main_${main} GTest::gtest GTest::gmock)
    set(env "")
    if(ARG_LABEL STREQUAL "ui")
        set(env "QT_QPA_PLATFORM=offscreen")
    endif()
    gtest_discover_tests(${ARG_NAME}
        TEST_PREFIX "${ARG_NAME}."
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${timeout} ENVIRONMENT "${env}")
endfunction()

# orvan_add_benchmark(NAME <name> SOURCES <files...> [LIBS <libs...>])
# Benchmarks build with the project and are run by hand, never by CTest.
function(orvan_add_benchmark)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
