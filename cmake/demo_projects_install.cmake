# Installs the demonstration projects of a build into a scratch prefix and checks that
# the program folder (<prefix>/share/vantorq/) holds both projects as the build made them
# and their instructions, and that the sample folder the program copies them from
# (<prefix>/share/Quillonet/ZEQ-Edit Varnel/) holds both projects.
# Run as: cmake -DBUILD_DIR=... -DPREFIX=... -DBUILT_DIR=<the build's data folder> -P demo_projects_install.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" --component demo_projects
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the install failed (${rc}):\n${out}")
endif()
foreach(folder "share/vantorq" "share/Quillonet/ZEQ-Edit Varnel")
  foreach(project ZEQPDemo.spp PLWPDemo.spp)
    set(installed "${PREFIX}/${folder}/${project}")
    if(NOT EXISTS "${installed}")
      message(FATAL_ERROR "${installed} is missing after the install:\n${out}")
    endif()
    file(SHA256 "${installed}" installed_sum)
    file(SHA256 "${BUILT_DIR}/${project}" built_sum)
    if(NOT installed_sum STREQUAL built_sum)
      message(FATAL_ERROR "${installed} differs from ${BUILT_DIR}/${project}")
    endif()
  endforeach()
endforeach()
foreach(instructions ZEQDemoInst.wrd PLWDemoInst.wrd)
  if(NOT EXISTS "${PREFIX}/share/vantorq/${instructions}")
    message(FATAL_ERROR "${PREFIX}/share/vantorq/${instructions} is missing after the install:\n${out}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
