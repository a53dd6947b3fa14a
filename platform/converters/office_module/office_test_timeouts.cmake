# Read by CTest after the discovered tests: the LibreOffice module's tests get a time-out
# above the module's own limit for a small document (ten minutes), so that a slow
# conversion on a loaded machine fails only when the module itself gives up.
foreach(test_name IN LISTS external_tests_TESTS)
  if(test_name MATCHES "OfficeConverter")
    set_tests_properties("${test_name}" PROPERTIES TIMEOUT 900)
  endif()
endforeach()
