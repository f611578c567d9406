# Helpers that keep every library and test suite declared the same way.
# Sources are collected from the folder so that adding a unit needs no edit here.

# Unity builds (CI): with QV_UNITY_BUILD on, each library's sources are compiled in batches of
# QV_UNITY_BATCH_SIZE, several to a translation unit, which saves compiling the same headers
# again for each source. QV_UNITY_TESTS does the same for each test suite's sources, in
# batches of its value (0 or empty: file by file); benchmarks and fuzz targets never join.
# UnityBuild.md says how to keep a unit unity-safe and when to opt out.
option(QV_UNITY_BUILD "Compile the libraries in batches of several sources" OFF)
set(QV_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per translation unit in a unity build")
set(QV_UNITY_TESTS "" CACHE STRING "Test sources per translation unit (0 or empty: no batches)")

# qv_library(NAME [DEPS lib...] [NO_UNITY] [ALONE file.cpp...]) - a static library from the
# *.cpp files of the current folder. NO_UNITY keeps the library out of unity builds; ALONE
# compiles the files named on their own in them.
function(qv_library name)
  cmake_parse_arguments(ARG "NO_UNITY" "" "DEPS;ALONE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # A folder of headers alone (a unit still being written) gives an interface library.
  if(sources)
    add_library(${name} STATIC ${sources} ${headers})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${CMAKE_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} ${scope} ${ARG_DEPS})
  endif()
  if(sources AND QV_UNITY_BUILD AND NOT ARG_NO_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QV_UNITY_BATCH_SIZE})
  endif()
  if(ARG_ALONE)
    list(TRANSFORM ARG_ALONE PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    set_source_files_properties(${ARG_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# qv_test_code_flags(TARGET) - QV_TEST_CODE_FLAGS on a test or benchmark program's own sources.
function(qv_test_code_flags target)
  if(QV_TEST_CODE_FLAGS)
    separate_arguments(flags UNIX_COMMAND "${QV_TEST_CODE_FLAGS}")
    target_compile_options(${target} PRIVATE ${flags})
  endif()
endfunction()

# qv_test_suite(NAME [DEPS lib...] [ALONE file.cpp...]) - one GoogleTest executable from the
# *.cpp files of the current folder, registered with CTest as one test: a whole suite in one
# process starts once instead of once per case (process start-up under the sanitizers dominated
# the run) and catches state one case leaves to the next. QV_TEST_PER_CASE registers each case
# instead. With QV_UNITY_TESTS set the sources compile in batches; ALONE keeps the files named
# out of them.
function(qv_test_suite name)
  cmake_parse_arguments(ARG "" "" "DEPS;ALONE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  qv_test_code_flags(${name})
  if(QV_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QV_UNITY_TESTS})
    # A test on a fixture from its file's anonymous namespace is sound; GCC only warns because
    # the batch includes the file instead of compiling it as the main file.
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  if(ARG_ALONE)
    list(TRANSFORM ARG_ALONE PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    set_source_files_properties(${ARG_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(environment "QV_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data")
  if(QV_TEST_PER_CASE)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ENVIRONMENT "${environment}")
  else()
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
  endif()
endfunction()

# qv_benchmark(NAME SOURCE [DEPS lib...]) - a Google Benchmark program (built, not run, in CI).
function(qv_benchmark name source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${source})
  qv_test_code_flags(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
