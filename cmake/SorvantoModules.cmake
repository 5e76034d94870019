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

# The programs the command-line tests run, each through the same cases.
set(SV_PROGRAMS sorvanto sorvanto-cli)

# One GoogleTest executable per test folder, discovered case by case at test
# time so the build never needs a server. ENGINE: the tests of an engine
# folder, run with a QCoreApplication and checked to link no window library.
# PROGRAM_TESTS: a gtest filter of the tests that run the program as a
# process; they run once for each of SV_PROGRAMS (named .../sorvanto,
# .../sorvanto-cli), with SV_PROGRAM naming it.
function(sv_add_test target)
  cmake_parse_arguments(ARG "ENGINE" "PROGRAM_TESTS" "LIBS;LABELS;FIXTURES" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${target} ${_src})
  if(ARG_ENGINE)
    target_link_libraries(${target} PRIVATE sv_testmain_core ${ARG_LIBS})
    set_property(GLOBAL APPEND PROPERTY SV_ENGINE_TESTS ${target})
  else()
    target_link_libraries(${target} PRIVATE sv_testmain ${ARG_LIBS})
  endif()
  # Each discovery: its list of tests and the program it runs (none).
  set(_runs "${target}_TESTS")
  if(ARG_PROGRAM_TESTS)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      TEST_FILTER "-${ARG_PROGRAM_TESTS}")
    add_dependencies(${target} ${SV_PROGRAMS})
    foreach(program IN LISTS SV_PROGRAMS)
      string(MAKE_C_IDENTIFIER ${program} _id)
      gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        TEST_FILTER "${ARG_PROGRAM_TESTS}" TEST_SUFFIX "/${program}"
        TEST_LIST ${target}_${_id}_TESTS)
      list(APPEND _runs "${target}_${_id}_TESTS|${program}")
    endforeach()
  else()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  endif()
  # Properties with list values (labels, fixtures) do not survive the trip
  # through discovery, so they are set on the discovered tests afterwards.
  set(_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake)
  file(WRITE ${_script} "")
  foreach(_run IN LISTS _runs)
    string(REPLACE "|" ";" _parts "${_run}")
    list(GET _parts 0 _list)
    list(LENGTH _parts _n)
    set(_environment "SV_TEST_ENV_DIR=${SV_TEST_ENV_DIR}")
    if(_n GREATER 1)
      list(GET _parts 1 _program)
      string(APPEND _environment ";SV_PROGRAM=${PROJECT_BINARY_DIR}/bin/${_program}")
    endif()
    file(APPEND ${_script} "if(DEFINED ${_list})
  set_tests_properties(\${${_list}} PROPERTIES
    ENVIRONMENT \"${_environment}\"
    LABELS \"${ARG_LABELS}\"
    FIXTURES_REQUIRED \"${ARG_FIXTURES}\"
    TIMEOUT 300)
endif()
")
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_script})
endfunction()

# Fails the configuration when one of the targets links a window library
# (Qt Widgets or Qt GUI), directly or through what it links: the engine and
# the command-line program run on servers that have no desktop installed.
function(sv_forbid_window_libraries)
  set(_window Qt6::Widgets Qt6::Gui)
  foreach(root IN LISTS ARGN)
    if(NOT TARGET ${root})
      message(FATAL_ERROR "sv_forbid_window_libraries: no target ${root}")
    endif()
    # Breadth first; each entry is "target|how it was reached".
    set(_todo "${root}|${root}")
    set(_seen "")
    while(_todo)
      list(POP_FRONT _todo _entry)
      string(REPLACE "|" ";" _parts "${_entry}")
      list(GET _parts 0 _item)
      list(GET _parts 1 _path)
      if(_item IN_LIST _seen)
        continue()
      endif()
      list(APPEND _seen ${_item})
      if(_item IN_LIST _window)
        message(FATAL_ERROR "${root} must not link a window library, but links ${_item}: "
                            "${_path}")
      endif()
      if(NOT TARGET ${_item})
        continue()
      endif()
      get_target_property(_aliased ${_item} ALIASED_TARGET)
      if(_aliased)
        list(APPEND _todo "${_aliased}|${_path}")
        continue()
      endif()
      set(_deps "")
      get_target_property(_imported ${_item} IMPORTED)
      if(NOT _imported)
        get_target_property(_direct ${_item} LINK_LIBRARIES)
        if(_direct)
          list(APPEND _deps ${_direct})
        endif()
      endif()
      get_target_property(_interface ${_item} INTERFACE_LINK_LIBRARIES)
      if(_interface)
        list(APPEND _deps ${_interface})
      endif()
      foreach(_dep IN LISTS _deps)
        # $<LINK_ONLY:x> and the like still link x.
        string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" _dep "${_dep}")
        if(_dep MATCHES "^\\$<" OR _dep STREQUAL "")
          continue()
        endif()
        list(APPEND _todo "${_dep}|${_path} -> ${_dep}")
      endforeach()
    endwhile()
  endforeach()
endfunction()
