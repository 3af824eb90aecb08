# rudoz_add_gtest(<name> [QT] SOURCES ... LIBS ...): one test executable, discovered by CTest.
# QT: the test drives real widgets (offscreen) and gets a main() that makes the application.
# OWN_MAIN: the test brings its own main().
function(rudoz_add_gtest name)
  cmake_parse_arguments(ARG "QT;OWN_MAIN" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
    list(APPEND ARG_ENV "QT_QPA_PLATFORM=offscreen")
  elseif(ARG_QT)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} rudoz_qt_test_main GTest::gtest GTest::gmock)
    list(APPEND ARG_ENV "QT_QPA_PLATFORM=offscreen")
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  rudoz_warnings(${name})
  set(props "")
  if(ARG_ENV)
    set(props PROPERTIES ENVIRONMENT "${ARG_ENV}")
  endif()
  # Test names are the case names alone; the printed parameter values would make them unreadable.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES NO_PRETTY_TYPES ${props})
endfunction()
