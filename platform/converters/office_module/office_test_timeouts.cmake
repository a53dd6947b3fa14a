# Read by CTest after the discovered tests: the LibreOffice module's tests get a time-out.
foreach(test_name IN LISTS external_tests_TESTS)
  if(test_name MATCHES "OfficeConverter")
    set_tests_properties("${test_name}" PROPERTIES TIMEOUT 300)
  endif()
endforeach()
