# Configures a small project with one target per case: "probe<n>" in <folder>/case<n>/, with the unit Probe.cpp
# and the header Probe.h beside it. Every refusal must be reported with its message, and nothing else.
#   cmake -DORVAN_SOURCE_DIR=<sources> -DWORK_DIR=<scratch folder> -DGENERATOR=<generator>
#         -DCXX_COMPILER=<compiler> -P LayerTableTest.cmake
cmake_minimum_required(VERSION 3.25)

# A case: folder | the include in Probe.cpp | the include in Probe.h | the message expected, or "passes".
set(cases
    "mail|blog/BlogText.h||Probe.cpp: #include \"blog/BlogText.h\": the mail layer may not use blog"
    "mail||blog/BlogText.h|Probe.h: #include \"blog/BlogText.h\": the mail layer may not use blog"
    "mail/ui|client/ClientApp.h||Probe.cpp: #include \"client/ClientApp.h\": the mail layer may not use client"
    "platform/probe|foundation/Boss.h||Probe.cpp: #include \"foundation/Boss.h\": the platform layer may not use foundation"
    "text|platform/ini/IniFile.h||Probe.cpp: #include \"platform/ini/IniFile.h\": the text layer may not use platform"
    "backup|session/Session.h||Probe.cpp: #include \"session/Session.h\": the backup layer may not use session"
    "mail|session/Session.h|platform/ini/IniFile.h|passes"
    "client/ui|blog/BlogText.h|mail/ReadCore.h|passes"
    "tests/probe|client/ClientApp.h|tests/support/TestFiles.h|passes")

# Writes the project <name> whose root adds <folders>, and configures it into <result> and <output>.
function(configure_probe name folders result output)
    set(project "${WORK_DIR}/${name}")
    set(root "cmake_minimum_required(VERSION 3.25)\nproject(LayerProbe LANGUAGES CXX)\n")
    string(APPEND root "include([[${ORVAN_SOURCE_DIR}/cmake/OrvanHelpers.cmake]])\n")
    foreach(folder IN LISTS folders)
        string(APPEND root "add_subdirectory(${folder})\n")
    endforeach()
    file(WRITE "${project}/CMakeLists.txt" "${root}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${project}" -B "${project}/build" -G "${GENERATOR}"
        "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
        RESULT_VARIABLE code OUTPUT_VARIABLE text ERROR_VARIABLE text)
    # CMake wraps its messages at blanks.
    string(REGEX REPLACE "[ \n]+" " " text "${text}")
    set(${result} ${code} PARENT_SCOPE)
    set(${output} "${text}" PARENT_SCOPE)
endfunction()

# Writes the target of one case into <project>/<folder>.
function(write_probe project folder number unit_include header_include)
    set(dir "${WORK_DIR}/${project}/${folder}")
    file(WRITE "${dir}/CMakeLists.txt" "add_library(probe${number} STATIC Probe.cpp)\norvan_include_layers(probe${number})\n")
    set(unit "#include \"${folder}/Probe.h\"\n")
    if(unit_include)
        string(APPEND unit "#include \"${unit_include}\"\n")
    endif()
    file(WRITE "${dir}/Probe.cpp" "${unit}")
    set(header "#pragma once\n")
    if(header_include)
        string(APPEND header "#include \"${header_include}\"\n")
    endif()
    file(WRITE "${dir}/Probe.h" "${header}")
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
set(folders "")
set(number 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 folder)
    list(GET fields 1 unit_include)
    list(GET fields 2 header_include)
    math(EXPR number "${number} + 1")
    write_probe(cases "${folder}/case${number}" ${number} "${unit_include}" "${header_include}")
    list(APPEND folders "${folder}/case${number}")
endforeach()
configure_probe(cases "${folders}" result output)

set(failures "")
if(result EQUAL 0)
    list(APPEND failures "the configuration passed")
endif()
set(number 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 folder)
    list(GET fields 3 expected)
    math(EXPR number "${number} + 1")
    set(where "${folder}/case${number}/")
    if(expected STREQUAL "passes")
        string(FIND "${output}" "${where}" at)
        if(NOT at EQUAL -1)
            list(APPEND failures "${where} was refused")
        endif()
    else()
        string(FIND "${output}" "${where}${expected}" at)
        if(at EQUAL -1)
            list(APPEND failures "${where}: no \"${expected}\"")
        endif()
    endif()
endforeach()

# A folder without a row in the table is refused as a whole.
write_probe(no_row extras 1 foundation/Boss.h "")
configure_probe(no_row extras result no_row_output)
string(FIND "${no_row_output}" "The folder extras has no row in the table of layers" at)
if(result EQUAL 0 OR at EQUAL -1)
    list(APPEND failures "a folder without a row was not refused: ${no_row_output}")
endif()

if(failures)
    list(JOIN failures "\n" shown)
    message(FATAL_ERROR "${shown}\n\nThe configuration said: ${output}")
endif()
