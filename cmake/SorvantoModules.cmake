# One static library per source folder. Sources are picked up by glob so that
# adding a module needs no edit of a shared list.
function(sv_add_module target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/*.ui
    ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${target} STATIC ${_src})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
endfunction()

# One GoogleTest executable per test folder, discovered case by case at test
# time so the build never needs a server.
function(sv_add_test target)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS;FIXTURES" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${target} ${_src})
  target_link_libraries(${target} PRIVATE sv_testmain ${ARG_LIBS})
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  # Properties with list values (labels, fixtures) do not survive the trip
  # through discovery, so they are set on the discovered tests afterwards.
  set(_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake)
  file(WRITE ${_script} "if(DEFINED ${target}_TESTS)
  set_tests_properties(\${${target}_TESTS} PROPERTIES
    ENVIRONMENT \"SV_TEST_ENV_DIR=${SV_TEST_ENV_DIR}\"
    LABELS \"${ARG_LABELS}\"
    FIXTURES_REQUIRED \"${ARG_FIXTURES}\"
    TIMEOUT 300)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_script})
endfunction()
