# Read by CTest after the discovered tests: the converter tests get a time-out.
foreach(test_name IN LISTS platform_tests_TESTS text_tests_TESTS)
  if(test_name MATCHES "Conver")
    set_tests_properties("${test_name}" PROPERTIES TIMEOUT 60)
  endif()
endforeach()
