# Precompiled headers: the Qt, standard library and GoogleTest headers that nearly every unit includes are parsed once
# for each kind of target instead of once for each unit.
#
# A unit can only reuse a header that was precompiled with the same flags and the same meaning of the macros it
# tests, so each kind has a host target of its own that builds the header, and every other target of that kind
# reuses it (REUSE_FROM):
#   core      window-free libraries (QT_NO_CAST_*: QString then takes no char pointers)
#   widgets   window libraries (those that link Qt Widgets), also built with QT_NO_CAST_*
#   widgets_cast  window libraries that convert freely
#   test_core the test programs that need no window
#   test_ui   the window tests: they see the window headers too (QTest brings its widget helpers only when they are
#             there when it is first read), which the others must not, or they would have to link Qt Widgets
# Targets that link no Qt, and programs other than the tests (a few units each), compile as before.
# CMAKE_DISABLE_PRECOMPILE_HEADERS=ON turns all of it off, e.g. to measure what it saves.
#
# Only with clang: GCC refuses a precompiled header when the unit defines a macro the host did not (each Qt module a
# target links defines one), then reads the header as text, for which the unit may lack the include folders.

set(ORVAN_PCH_DIR "${CMAKE_CURRENT_LIST_DIR}/pch")

# orvan_glib_units(<file>...): units of the current folder that include GLib headers (GIO, GStreamer, GMime). GLib
# names struct members "signals", which Qt's keyword macros would rewrite once Qt's headers came first, so these
# units compile without the precompiled header and include in their own order.
function(orvan_glib_units)
    set_source_files_properties(${ARGN} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# The Qt modules <target> sees at compile time: its own links and what they pass on, through our own libraries.
function(orvan_pch_qt_modules target out)
    get_property(seen GLOBAL PROPERTY ORVAN_PCH_QT_${target} SET)
    if(seen)
        get_property(modules GLOBAL PROPERTY ORVAN_PCH_QT_${target})
        set(${out} "${modules}" PARENT_SCOPE)
        return()
    endif()
    get_target_property(type ${target} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${target} LINK_LIBRARIES)
    endif()
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    set(modules "")
    foreach(item IN LISTS links interface)
        # A static library's private links come as $<LINK_ONLY:...>: they give the linker objects, not headers.
        if(NOT item OR item MATCHES "^\\$<" OR NOT TARGET ${item})
            continue()
        endif()
        if(item MATCHES "^Qt6::(.*)$")
            list(APPEND modules ${CMAKE_MATCH_1})
        else()
            get_target_property(imported ${item} IMPORTED)
            if(NOT imported)
                orvan_pch_qt_modules(${item} more)
                list(APPEND modules ${more})
            endif()
        endif()
    endforeach()
    list(REMOVE_DUPLICATES modules)
    set_property(GLOBAL PROPERTY ORVAN_PCH_QT_${target} "${modules}")
    set(${out} "${modules}" PARENT_SCOPE)
endfunction()

# The host of <kind>, made the first time a target of that kind asks for it. Hosts are static libraries that are
# never linked: a header only needs compiling, and a program would have to link all that its headers name.
function(orvan_pch_host kind out)
    set(host orvan_pch_${kind})
    set(${out} ${host} PARENT_SCOPE)
    if(TARGET ${host})
        return()
    endif()
    # Written only when its text changes, so a new configure rebuilds nothing.
    set(source "${PROJECT_BINARY_DIR}/pch/${kind}.cpp")
    file(CONFIGURE OUTPUT "${source}" CONTENT "// Builds the precompiled header of its kind; holds nothing.\n")
    add_library(${host} STATIC EXCLUDE_FROM_ALL "${source}")
    set_target_properties(${host} PROPERTIES AUTOMOC OFF)
    if(kind MATCHES "^test")
        # Qt Test's headers without its target: the target defines the test's own build folder, which differs from
        # one test program to the next and would make the header unusable for all but one.
        target_link_libraries(${host} PRIVATE GTest::gtest GTest::gmock)
        target_include_directories(${host} PRIVATE $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
    endif()
    if(kind MATCHES "widgets|ui$")
        target_link_libraries(${host} PRIVATE Qt6::Widgets)
    else()
        target_link_libraries(${host} PRIVATE Qt6::Core)
    endif()
    if(kind MATCHES "^(core|widgets)$")
        orvan_core_target(${host})
    endif()
    if(kind STREQUAL "test_ui")
        set(header test_ui.h)
    elseif(kind STREQUAL "test_core")
        set(header test.h)
    elseif(kind MATCHES "^widgets")
        set(header widgets.h)
    else()
        set(header core.h)
    endif()
    target_precompile_headers(${host} PRIVATE "${ORVAN_PCH_DIR}/${header}")
    # clang records the headers' times in the header it precompiles and refuses it when they differ: a header that
    # ccache brings from another clone of the sources would always be refused.
    target_compile_options(${host} PRIVATE "$<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>")
endfunction()

# Every target in <dir> and the folders below it.
function(orvan_pch_targets_in dir out)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        orvan_pch_targets_in("${sub}" more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} "${targets}" PARENT_SCOPE)
endfunction()

# Gives every target its kind's precompiled header. Call once, after every target is made.
function(orvan_precompile_headers)
    if(CMAKE_DISABLE_PRECOMPILE_HEADERS OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        return()
    endif()
    orvan_pch_targets_in("${PROJECT_SOURCE_DIR}" targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        get_target_property(test_label ${target} ORVAN_TEST)
        if(test_label MATCHES "^(ui|x11)$")
            set(kind test_ui)
        elseif(test_label)
            set(kind test_core)
        elseif(type MATCHES "^(STATIC|SHARED)_LIBRARY$")
            orvan_pch_qt_modules(${target} modules)
            if(NOT "Core" IN_LIST modules)
                continue()
            endif()
            get_target_property(definitions ${target} COMPILE_DEFINITIONS)
            set(no_cast OFF)
            if(definitions AND "QT_NO_CAST_FROM_ASCII" IN_LIST definitions)
                set(no_cast ON)
            endif()
            if("Widgets" IN_LIST modules)
                set(kind widgets)
                if(NOT no_cast)
                    set(kind widgets_cast)
                endif()
            elseif(no_cast)
                set(kind core)
            else()
                continue()
            endif()
        else()
            continue()
        endif()
        orvan_pch_host(${kind} host)
        target_precompile_headers(${target} REUSE_FROM ${host})
    endforeach()
endfunction()
