# Included at install time: writes a desktop entry whose Exec names the program's link under the prefix actually
# installed to (cmake --install --prefix may differ from the configured one), and installs it.
#   ENTRY_TEMPLATE  the entry with @ORVAN_EXEC@
#   ENTRY_OUTPUT    where to write it before installing
#   LINK_NAME       the program's name in <prefix>/bin

# An Exec argument in double quotes: ", `, $ and \ get a backslash, "%" is doubled as a field code would be, and
# then every backslash is doubled once more by the entry's own string escaping.
set(exec "${CMAKE_INSTALL_PREFIX}/bin/${LINK_NAME}")
string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
string(REPLACE "\\" "\\\\" exec "${exec}")
set(ORVAN_EXEC "\"${exec}\"")
configure_file("${ENTRY_TEMPLATE}" "${ENTRY_OUTPUT}" @ONLY)
file(INSTALL "${ENTRY_OUTPUT}" DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications")
