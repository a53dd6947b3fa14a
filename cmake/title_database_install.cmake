# Installs the title databases of a build into a scratch prefix and checks that the
# program folder, <prefix>/share/vantorq/, holds them as the build made them.
# Run as: cmake -DBUILD_DIR=... -DPREFIX=... -DBUILT=<the built DivnTitl.mdb>
#               -DBUILT_XREF=<the built SectXref.mdb> -P title_database_install.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" --component title_databases
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the install failed (${rc}):\n${out}")
endif()
foreach(built IN ITEMS "${BUILT}" "${BUILT_XREF}")
  get_filename_component(name "${built}" NAME)
  set(installed "${PREFIX}/share/vantorq/${name}")
  if(NOT EXISTS "${installed}")
    message(FATAL_ERROR "${installed} is missing after the install:\n${out}")
  endif()
  file(SHA256 "${installed}" installed_sum)
  file(SHA256 "${built}" built_sum)
  if(NOT installed_sum STREQUAL built_sum)
    message(FATAL_ERROR "${installed} differs from ${built}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
