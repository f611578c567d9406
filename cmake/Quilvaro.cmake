# Helpers that keep every library and test suite declared the same way.
# Sources are collected from the folder so that adding a unit needs no edit here.

# Unity builds (CI): with QV_UNITY_BUILD on, each library's sources are compiled in batches of
# QV_UNITY_BATCH_SIZE, several to a translation unit, which saves compiling the same headers
# again for each source. QV_UNITY_TESTS does the same for each test suite's sources, in
# batches of its value (0 or empty: file by file); benchmarks never join (the fuzz
# targets batch in tests/fuzz/CMakeLists.txt).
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
# The fuzz build's coverage instrumentation stays off them: nothing fuzzes a test or a benchmark,
# and it costs about a quarter of their compile time.
function(qv_test_code_flags target)
  if(QV_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  if(QV_TEST_CODE_FLAGS)
    separate_arguments(flags UNIX_COMMAND "${QV_TEST_CODE_FLAGS}")
    target_compile_options(${target} PRIVATE ${flags})
  endif()
endfunction()

# qv_test_suite(NAME [DEPS lib...] [ALONE file.cpp...] [COST seconds...] [PARTS filter...]) - one
# GoogleTest executable from the *.cpp files of the current folder, registered with CTest as one
# test: a whole suite in one process starts once instead of once per case (process start-up
# under the sanitizers dominated the run) and catches state one case leaves to the next.
# QV_TEST_PER_CASE registers each case instead. With QV_UNITY_TESTS set the sources compile in
# batches; ALONE keeps the files named out of them.
# A long suite would be the tail of a parallel run on few cores, so it runs in parts that CTest
# runs side by side: each PARTS entry is a GoogleTest filter of whole test suites
# ("ExportTest.*:ImportTest.*"), registered as NAME_1, NAME_2, ..., and NAME_rest runs every
# test no earlier part names, so a new test always runs somewhere; a part that names no test
# fails. Whole suites rather than
# GoogleTest's own sharding, which deals out single tests: a suite's SetUpTestSuite would run
# in every shard. COST is the suite's rough run time in a sanitizer build on a loaded two-core
# machine, in seconds, or with PARTS one such time per part, the rest's last (a single value
# then goes to every part): CTest starts the costliest first (a fresh build folder has no
# timings of its own), so the long ones do not start last and the run does not end on one.
function(qv_test_suite name)
  cmake_parse_arguments(ARG "" "" "DEPS;ALONE;PARTS;COST" ${ARGN})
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
  elseif(ARG_PARTS)
    set(tests "")
    set(index 0)
    set(earlier "")
    foreach(filter ${ARG_PARTS})
      if(filter MATCHES "-")
        message(FATAL_ERROR "${name}: a part's filter only names tests (\"${filter}\"); the last part runs the rest")
      endif()
      math(EXPR index "${index} + 1")
      add_test(NAME ${name}_${index} COMMAND ${name} --gtest_filter=${filter} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      # A part whose suites were all renamed away would pass doing nothing.
      set_tests_properties(${name}_${index} PROPERTIES FAIL_REGULAR_EXPRESSION "Running 0 tests from")
      list(APPEND tests ${name}_${index})
      string(APPEND earlier ":${filter}")
    endforeach()
    string(SUBSTRING "${earlier}" 1 -1 earlier)
    add_test(NAME ${name}_rest COMMAND ${name} --gtest_filter=-${earlier} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    list(APPEND tests ${name}_rest)
  else()
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set(tests ${name})
  endif()
  if(NOT QV_TEST_PER_CASE)
    set_tests_properties(${tests} PROPERTIES ENVIRONMENT "${environment}")
    list(LENGTH ARG_COST costs)
    list(LENGTH tests count)
    if(costs EQUAL 1)
      set_tests_properties(${tests} PROPERTIES COST ${ARG_COST})
    elseif(costs EQUAL count)
      foreach(test cost IN ZIP_LISTS tests ARG_COST)
        set_tests_properties(${test} PROPERTIES COST ${cost})
      endforeach()
    elseif(costs GREATER 0)
      message(FATAL_ERROR "${name}: COST gives ${costs} times for ${count} tests (one, or one per part and the rest)")
    endif()
  endif()
endfunction()

# qv_benchmark(NAME SOURCE [DEPS lib...]) - a Google Benchmark program; with
# QV_BENCHMARKS=COMPILE (CI's) only its source is compiled, as an object library that takes the
# libraries' include folders and definitions and links nothing.
function(qv_benchmark name source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(QV_BENCHMARKS STREQUAL "COMPILE")
    add_library(${name} OBJECT ${source})
  else()
    add_executable(${name} ${source})
  endif()
  qv_test_code_flags(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
