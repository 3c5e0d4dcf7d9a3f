# Project-wide helpers for libraries, tests and benchmarks.

# Core (window-less) targets make every text encoding choice explicit.
function(orvan_core_target target)
    target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII)
endfunction()

# orvan_include_layers(<target> <layer>... | ALL)
# Every include names its top folder ("platform/ftp/FtpClient.h", "foundation/Boss.h"), and a target finds only
# the layers it names: its include root is a folder in the build tree holding a link to each of those top folders
# and nothing else, so that, say, a platform target that includes foundation/ fails to compile. Dependencies point
# one way; name the target's own layer and the layers it may use:
#   text             orvan_include_layers(<target> text)
#   platform/...     orvan_include_layers(<target> text platform)
#   foundation       orvan_include_layers(<target> text platform foundation)
#   session          orvan_include_layers(<target> text platform foundation session)
#   backup           orvan_include_layers(<target> text platform foundation backup)
#   client           orvan_include_layers(<target> text platform foundation session client)
#   agent            orvan_include_layers(<target> text platform foundation backup agent)
#   mail, blog, player  orvan_include_layers(<target> text platform foundation session <area>)
# Tests, their helpers, fuzz targets and benchmarks see everything (ALL); orvan_add_test and orvan_add_benchmark
# do that themselves. The root is PUBLIC: whoever links the target can compile its headers.
function(orvan_include_layers target)
    if(ARGN STREQUAL "ALL")
        target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
        return()
    endif()
    list(JOIN ARGN "+" key)
    set(root "${PROJECT_BINARY_DIR}/include-layers/${key}")
    foreach(layer IN LISTS ARGN)
        if(NOT IS_DIRECTORY "${PROJECT_SOURCE_DIR}/${layer}")
            message(FATAL_ERROR "orvan_include_layers(${target}): there is no layer ${layer}")
        endif()
        if(NOT EXISTS "${root}/${layer}")
            file(MAKE_DIRECTORY "${root}")
            file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${layer}" "${root}/${layer}" SYMBOLIC)
        endif()
    endforeach()
    target_include_directories(${target} PUBLIC "${root}")
endfunction()

# orvan_program_record(<target> <description>)
# Adds a program's own texts to the version record it carries (foundation/VersInfo.cpp holds the shared part): its
# description, and its file name as the original file name.
function(orvan_program_record target description)
    set(ORVAN_RECORD_DESCRIPTION "${description}")
    set(ORVAN_RECORD_FILE_NAME "${target}")
    set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}_program_record.cpp")
    configure_file("${PROJECT_SOURCE_DIR}/foundation/ProgramRecord.cpp.in" "${file}" @ONLY)
    target_sources(${target} PRIVATE "${file}")
endfunction()

# orvan_add_test(NAME <name> SOURCES <files...> [LIBS <libs...>] LABEL core|ui|slow|x11)
# One GoogleTest executable, run by CTest as one test: all its cases in one process, with private HOME and XDG
# folders (see tests/support/TestEnvironment). Every case runs inside the reset of the process-wide state
# (tests/support/ProcessState.h): the program gets the step library orvan_test_state_<layer> of each layer it links,
# once all its links are known. Window tests run offscreen.
# "slow" tests are window-less like "core" ones but stay out of the sanitizer run, where they would take too long.
# "x11" tests run on a private X server that their main starts (the clipboard between programs); not sanitized.
function(orvan_add_test)
    cmake_parse_arguments(ARG "" "NAME;LABEL" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_LABEL MATCHES "^(core|ui|slow|x11)$")
        message(FATAL_ERROR "orvan_add_test(${ARG_NAME}): LABEL must be core, ui, slow or x11")
    endif()
    set(main ${ARG_LABEL})
    if(ARG_LABEL STREQUAL "slow")
        set(main core)
    endif()
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} orvan_test_main_${main} GTest::gtest GTest::gmock)
    set_target_properties(${ARG_NAME} PROPERTIES ORVAN_TEST ${ARG_LABEL})
    if(ARG_LABEL STREQUAL "core")
        add_dependencies(orvan_core_tests ${ARG_NAME})
    endif()
    orvan_include_layers(${ARG_NAME} ALL)
    orvan_test_state_steps(${ARG_NAME})
    add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
    set_tests_properties(${ARG_NAME} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 900)
    if(ARG_LABEL STREQUAL "ui")
        set_tests_properties(${ARG_NAME} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
endfunction()

# orvan_test_state_steps(<test program>)
# Links into the test program the step libraries (tests/support/state/) of the layers it links, directly or through
# other targets, once every target and link of the project is known. orvan_add_test calls it; a test program made
# otherwise calls it itself.
function(orvan_test_state_steps program)
    # A deferred call reads its arguments when it runs: the name goes in as text.
    cmake_language(EVAL CODE
        "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL orvan_link_state_steps [[${program}]])")
endfunction()

# The deferred part of orvan_test_state_steps.
function(orvan_link_state_steps program)
    set(seen "")
    set(pending ${program})
    while(pending)
        list(POP_FRONT pending item)
        if(NOT TARGET ${item})
            continue()
        endif()
        get_target_property(aliased ${item} ALIASED_TARGET)
        if(aliased)
            set(item ${aliased})
        endif()
        get_target_property(imported ${item} IMPORTED)
        if(item IN_LIST seen OR imported)
            continue()
        endif()
        list(APPEND seen ${item})
        get_target_property(type ${item} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
        else()
            get_target_property(links ${item} LINK_LIBRARIES)
        endif()
        if(links)
            list(APPEND pending ${links})
        endif()
    endwhile()
    foreach(layer foundation session client)
        if(orvan_${layer} IN_LIST seen)
            target_link_libraries(${program} PRIVATE orvan_test_state_${layer})
        endif()
    endforeach()
endfunction()

# orvan_add_benchmark(NAME <name> SOURCES <files...> [LIBS <libs...>])
# Benchmarks are run by hand, never by CTest, and built only when asked for: by name, or all of them as the target
# orvan_benchmarks.
function(orvan_add_benchmark)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    add_dependencies(orvan_benchmarks ${ARG_NAME})
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
    orvan_include_layers(${ARG_NAME} ALL)
endfunction()
