# Project-wide helpers for libraries, tests and benchmarks.

# Core (window-less) targets make every text encoding choice explicit.
function(orvan_core_target target)
    target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII)
endfunction()

# The layers: each row names a top folder and the layers below it that the code in that folder may use. Dependencies
# point one way, down this table; the code of tests/, bench/ and fuzz/ may use every layer.
set(ORVAN_LAYERS
    "text:"
    "platform: text"
    "foundation: text platform"
    "session: text platform foundation"
    "player: text platform foundation session"
    "mail: text platform foundation session"
    "blog: text platform foundation session"
    "client: text platform foundation session mail player blog"
    "backup: text platform foundation"
    "agent: text platform foundation backup")
set(ORVAN_LAYERS_SEE_ALL tests bench fuzz)

# The layers the code in <folder> (a top folder of the sources) may use, its own among them, into <out>.
function(orvan_layers_of folder out)
    set(all "")
    foreach(row IN LISTS ORVAN_LAYERS)
        string(REGEX MATCH "^([a-z]+):(.*)$" ignored "${row}")
        list(APPEND all ${CMAKE_MATCH_1})
        if(CMAKE_MATCH_1 STREQUAL folder)
            separate_arguments(below UNIX_COMMAND "${CMAKE_MATCH_2}")
            set(${out} ${below} ${folder} PARENT_SCOPE)
            return()
        endif()
    endforeach()
    if(folder IN_LIST ORVAN_LAYERS_SEE_ALL)
        set(${out} ${all} ${ORVAN_LAYERS_SEE_ALL} PARENT_SCOPE)
        return()
    endif()
    message(FATAL_ERROR "The folder ${folder} has no row in the table of layers (cmake/OrvanHelpers.cmake)")
endfunction()

# orvan_include_layers(<target>)
# Every include names its top folder ("platform/ftp/FtpClient.h", "foundation/Boss.h"), and a target finds only
# the layers that the row of its folder allows: its include root is a folder in the build tree holding a link to
# each of them and nothing else. Once every source of the project is known, the includes of the target's sources
# (and of the header beside each) are read, and one that names a layer the row does not allow stops the
# configuration, before anything is compiled. The root is PUBLIC: whoever links the target can compile its headers.
function(orvan_include_layers target)
    file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
    string(REGEX REPLACE "/.*" "" folder "${folder}")
    orvan_layers_of("${folder}" layers)
    set(root "${PROJECT_BINARY_DIR}/include-layers/${folder}")
    foreach(layer IN LISTS layers)
        if(IS_DIRECTORY "${PROJECT_SOURCE_DIR}/${layer}" AND NOT EXISTS "${root}/${layer}")
            file(MAKE_DIRECTORY "${root}")
            file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${layer}" "${root}/${layer}" SYMBOLIC)
        endif()
    endforeach()
    target_include_directories(${target} PUBLIC "${root}")
    if(NOT folder IN_LIST ORVAN_LAYERS_SEE_ALL)
        # A deferred call reads its arguments when it runs: the names go in as text.
        cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL orvan_check_includes
            [[${target}]] [[${folder}]])")
    endif()
endfunction()

# The deferred part of orvan_include_layers: every include of a layer that the row of <folder> does not allow is an
# error.
function(orvan_check_includes target folder)
    orvan_layers_of("${folder}" allowed)
    # The folders an include can name at all: the row of tests/ holds every one.
    orvan_layers_of(tests known)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(files "")
    foreach(source IN LISTS sources)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" OUTPUT_VARIABLE file)
        string(REGEX REPLACE "\\.cpp$" ".h" header "${file}")
        list(APPEND files "${file}" "${header}")
    endforeach()
    list(REMOVE_DUPLICATES files)
    foreach(file IN LISTS files)
        # Generated files (program records, configured headers) are the build's, not the layer's.
        cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${file}" NORMALIZE in_sources)
        cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${file}" NORMALIZE generated)
        if(NOT EXISTS "${file}" OR NOT in_sources OR generated)
            continue()
        endif()
        file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/")
        foreach(line IN LISTS includes)
            string(REGEX MATCH "\"([a-z]+)/[^\"]*\"" included "${line}")
            if(CMAKE_MATCH_1 IN_LIST known AND NOT CMAKE_MATCH_1 IN_LIST allowed)
                file(RELATIVE_PATH shown "${PROJECT_SOURCE_DIR}" "${file}")
                message(SEND_ERROR "${shown}: #include ${included}: the ${folder} layer may not use ${CMAKE_MATCH_1} "
                    "(the table of layers in cmake/OrvanHelpers.cmake; target ${target})")
            endif()
        endforeach()
    endforeach()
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
    orvan_include_layers(${ARG_NAME})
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
    orvan_include_layers(${ARG_NAME})
endfunction()
