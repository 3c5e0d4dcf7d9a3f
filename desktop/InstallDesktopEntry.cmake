# Included at install time: writes a desktop entry whose Exec names the program's link under the prefix actually
# installed to (cmake --install --prefix may differ from the configured one). It is written straight into its
# place, so that installing needs no write access to the build tree.
#   ENTRY_TEMPLATE  the entry with @ORVAN_EXEC@
#   LINK_NAME       the program's name in <prefix>/bin, and the entry's
#   ENTRY_NAME      the entry's name when it is not LINK_NAME (optional)

# An Exec argument in double quotes: ", `, $ and \ get a backslash, "%" is doubled as a field code would be, and
# then every backslash is doubled once more by the entry's own string escaping.
set(exec "${CMAKE_INSTALL_PREFIX}/bin/${LINK_NAME}")
string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
string(REPLACE "\\" "\\\\" exec "${exec}")
set(ORVAN_EXEC "\"${exec}\"")

if(NOT ENTRY_NAME)
    set(ENTRY_NAME ${LINK_NAME})
endif()
set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/${ENTRY_NAME}.desktop")
message(STATUS "Installing: ${entry}")
file(READ "${ENTRY_TEMPLATE}" template)
file(CONFIGURE OUTPUT "${entry}" CONTENT "${template}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
