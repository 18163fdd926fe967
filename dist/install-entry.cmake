# Runs at install time (see CMakeLists.txt): the bin/haloscape link and the
# desktop entry, both for the prefix in use.
set(appdir "${HALOSCAPE_INSTALL_APPDIR}")
if(NOT IS_ABSOLUTE "${appdir}")
  set(appdir "${CMAKE_INSTALL_PREFIX}/${appdir}")
endif()
set(program "${appdir}/haloscape")
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

file(MAKE_DIRECTORY "${root}/bin")
file(RELATIVE_PATH target "${CMAKE_INSTALL_PREFIX}/bin" "${program}")
file(REMOVE "${root}/bin/haloscape")
message(STATUS "Installing: ${root}/bin/haloscape -> ${target}")
file(CREATE_LINK "${target}" "${root}/bin/haloscape" SYMBOLIC)

# The Exec key takes the path in double quotes, with \ " ` and $ escaped.
set(exec "${program}")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\"" "\\\"" exec "${exec}")
string(REPLACE "`" "\\`" exec "${exec}")
string(REPLACE "$" "\\$" exec "${exec}")
set(HALOSCAPE_DESKTOP_EXEC "\"${exec}\"")
message(STATUS "Installing: ${root}/share/applications/haloscape.desktop")
configure_file("${HALOSCAPE_DESKTOP_TEMPLATE}" "${root}/share/applications/haloscape.desktop" @ONLY)
