# Everything a user runs is assembled in build/program/: executables, our shared
# libraries and plug-ins, and data.pkg. Run paths are $ORIGIN so that a copy of the
# folder runs from anywhere.
set(TONECAST_PROGRAM_DIR "${CMAKE_BINARY_DIR}/program")
# Installed, the program folder is PREFIX/lib/tonecast; its $ORIGIN run paths hold.
set(TONECAST_INSTALL_DIR "lib/tonecast")
file(MAKE_DIRECTORY "${TONECAST_PROGRAM_DIR}")

function(tonecast_program_file target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${TONECAST_PROGRAM_DIR}"
    LIBRARY_OUTPUT_DIRECTORY "${TONECAST_PROGRAM_DIR}"
    BUILD_RPATH "$ORIGIN"
    INSTALL_RPATH "$ORIGIN"
    BUILD_WITH_INSTALL_RPATH ON)
  set_property(GLOBAL APPEND PROPERTY TONECAST_PROGRAM_TARGETS ${target})
  # Libraries and plug-ins are read, not run: no executable bit.
  install(TARGETS ${target}
    RUNTIME DESTINATION "${TONECAST_INSTALL_DIR}"
    LIBRARY DESTINATION "${TONECAST_INSTALL_DIR}"
      PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

# Sources of one folder: every .cpp/.c in it (not in sub-folders), so that adding a
# file needs no edit of a shared list.
function(tonecast_sources out dir)
  file(GLOB found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  set(${out} ${found} PARENT_SCOPE)
endfunction()
