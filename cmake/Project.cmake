# Shared build helpers. A name they are given that names nothing (a folder, a target) stops the
# configuration with an error, so that a typo never quietly drops part of the build.

# Adds each named folder (relative to the current source folder), which must hold a CMakeLists.txt.
function(vhy_add_subdirectories)
  foreach(dir ${ARGN})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      message(FATAL_ERROR "vhy_add_subdirectories: ${CMAKE_CURRENT_SOURCE_DIR}/${dir} has no CMakeLists.txt")
    endif()
    add_subdirectory(${dir})
  endforeach()
endfunction()

# vhy_add_gtest(NAME [WHOLE] SOURCES a.cpp b.cpp LIBS lib1 lib2)
# Builds a GoogleTest program and registers each of its tests with CTest. WHOLE marks a program of
# many small tests that share nothing between them: in the sanitizer build, where starting a process
# costs about a quarter of a CPU second, it runs as one CTest test, all its tests in one process.
function(vhy_add_gtest name)
  cmake_parse_arguments(T "WHOLE" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  # A test program's own code is compiled without optimisation: it compiles in about half the time
  # (under the sanitizers too, which still check it), and the code it tests keeps the build's level.
  target_compile_options(${name} PRIVATE -O0)
  # GoogleTest and the standard library's common headers, precompiled once by the first test program
  # of the build for every test program.
  get_property(pch_owner GLOBAL PROPERTY VHY_TEST_PCH_OWNER)
  if(pch_owner)
    target_precompile_headers(${name} REUSE_FROM ${pch_owner})
  else()
    target_precompile_headers(${name} PRIVATE <gmock/gmock.h> <gtest/gtest.h> <algorithm> <filesystem>
                              <functional> <map> <memory> <set> <sstream> <string> <vector>)
    set_property(GLOBAL PROPERTY VHY_TEST_PCH_OWNER ${name})
  endif()
  vhy_link_if_targets(${name} PRIVATE ${T_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(T_WHOLE AND VHY_SANITIZE)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "VHY_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
  else()
    # A parameterized test is named by its name generator alone: a parameter's printed value (a
    # byte dump of a struct, with addresses in it) would change the test's name from build to build.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
                         WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                         PROPERTIES ENVIRONMENT "VHY_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
  endif()
endfunction()

# vhy_link_if_targets(target PUBLIC|PRIVATE|INTERFACE dep1 dep2 ...)
# Links each named library once the whole tree has been read, so the order of the folders does not
# matter. Each name must then be a target of the build.
function(vhy_link_if_targets target scope)
  # A deferred call expands variables only when it runs, so the arguments are fixed here.
  string(JOIN " " deps ${ARGN})
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _vhy_link_targets [[${CMAKE_CURRENT_LIST_FILE}]] ${target} ${scope} ${deps})")
endfunction()

function(_vhy_link_targets where target scope)
  foreach(dep ${ARGN})
    if(NOT TARGET ${dep})
      message(FATAL_ERROR "${where}: ${target} links ${dep}, which is no target of the build")
    endif()
    target_link_libraries(${target} ${scope} ${dep})
  endforeach()
endfunction()

# vhy_glob_tests(name [WHOLE] LIBS ...): one test program from every tests/*.cpp of the current
# folder, of which there must be one at least.
function(vhy_glob_tests name)
  cmake_parse_arguments(T "WHOLE" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    message(FATAL_ERROR "vhy_glob_tests(${name}): ${CMAKE_CURRENT_SOURCE_DIR}/tests holds no *.cpp")
  endif()
  if(T_WHOLE)
    set(T_WHOLE WHOLE)
  else()
    set(T_WHOLE)
  endif()
  vhy_add_gtest(${name} ${T_WHOLE} SOURCES ${sources} LIBS ${T_LIBS})
endfunction()

# vhy_add_test_module(TESTS MODULE SOURCE DEFINE)
# A loadable module that the test program TESTS loads at run time; TESTS gets its path as DEFINE.
function(vhy_add_test_module tests module source define)
  add_library(${module} MODULE ${source})
  target_include_directories(${module} PRIVATE ${CMAKE_SOURCE_DIR}/platform)
  set_target_properties(${module} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(${tests} ${module})
  target_compile_definitions(${tests} PRIVATE ${define}="$<TARGET_FILE:${module}>")
endfunction()
