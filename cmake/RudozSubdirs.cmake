# Adds <base>/<name> for each name whose folder holds a CMakeLists.txt, so that
# subsystems can arrive one at a time without touching the top-level file.
function(rudoz_add_existing_subdirs base)
  foreach(name IN LISTS ARGN)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${base}/${name}/CMakeLists.txt")
      add_subdirectory("${base}/${name}")
    endif()
  endforeach()
endfunction()

# Every subfolder of the current folder that has a CMakeLists.txt (tests, bench, fuzz).
function(rudoz_add_all_subdirs)
  file(GLOB children RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${child}" AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()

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
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${props})
endfunction()
