# Makes a demonstration project from its list of sections with zeqtool: a new project
# with the list's title and language, then each section file added as Add Master Files
# adds it, its number, title and date read from the file's header.
# Run as: cmake -DZEQTOOL=<zeqtool> -DLIST=<the .sections file> -DOUT=<the .spp to make> -P demo_project.cmake
# The sections' files are named relative to the list's folder, and are added from there,
# so that the project records their bare names rather than this machine's folders.
cmake_minimum_required(VERSION 3.25)
get_filename_component(folder "${LIST}" DIRECTORY)
file(STRINGS "${LIST}" lines ENCODING UTF-8)
set(title "")
set(language "")
set(sections "")
foreach(line IN LISTS lines)
  if(line MATCHES "^#" OR line STREQUAL "")
    continue()
  endif()
  string(REPLACE "\t" ";" fields "${line}")
  list(GET fields 0 what)
  list(LENGTH fields count)
  if(what STREQUAL "title" AND count EQUAL 2)
    list(GET fields 1 title)
  elseif(what STREQUAL "language" AND count EQUAL 2)
    list(GET fields 1 language)
  elseif(what STREQUAL "section" AND count EQUAL 2)
    list(APPEND sections "${line}")
  else()
    message(FATAL_ERROR "${LIST}: the line \"${line}\" is not a title, a language or a section")
  endif()
endforeach()
if(title STREQUAL "" OR language STREQUAL "" OR sections STREQUAL "")
  message(FATAL_ERROR "${LIST} names no title, no language or no section")
endif()

# Made beside the target and renamed at the end, so that a failed run leaves no project
# that looks finished.
set(made "${OUT}.making")
file(REMOVE "${made}")
get_filename_component(out_folder "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${out_folder}")
execute_process(COMMAND "${ZEQTOOL}" project new "${made}" --title "${title}" --lang "${language}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  file(REMOVE "${made}")
  message(FATAL_ERROR "zeqtool project new ${made} failed (${rc}):\n${out}")
endif()
foreach(line IN LISTS sections)
  string(REPLACE "\t" ";" fields "${line}")
  list(GET fields 1 file)
  execute_process(COMMAND "${ZEQTOOL}" project add "${made}" --text "${file}"
                  WORKING_DIRECTORY "${folder}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    file(REMOVE "${made}")
    message(FATAL_ERROR "zeqtool project add ${made} ${file} failed (${rc}):\n${out}")
  endif()
endforeach()
file(RENAME "${made}" "${OUT}")
