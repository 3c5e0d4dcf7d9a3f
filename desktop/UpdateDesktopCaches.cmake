# Included at install time, after the type and the entries are in place: refreshes the shared MIME database and the
# desktop entries' type cache under the prefix, unless the installation is staged (DESTDIR). A refresh that cannot
# run or fails is reported; the installed files stay.
#   UPDATE_MIME_DATABASE     update-mime-database, or a NOTFOUND value
#   UPDATE_DESKTOP_DATABASE  update-desktop-database, or a NOTFOUND value

if(NOT "$ENV{DESTDIR}" STREQUAL "")
    return()
endif()

foreach(step "UPDATE_MIME_DATABASE;share/mime" "UPDATE_DESKTOP_DATABASE;share/applications")
    list(GET step 0 tool)
    list(GET step 1 folder)
    set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
    if(NOT ${tool})
        message(WARNING "${folder} not refreshed: ${tool} was not found when the build was configured")
        continue()
    endif()
    message(STATUS "Refreshing: ${folder}")
    execute_process(COMMAND "${${tool}}" "${folder}" RESULT_VARIABLE result OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(WARNING "${${tool}} ${folder} failed (${result}): ${output}")
    endif()
endforeach()
