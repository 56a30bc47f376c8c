# Build-wide flags and the helpers every folder uses to declare tests, fuzz targets and benchmarks.

add_compile_options(-Wall -Wextra)
if(TELVO_WERROR)
  # The build is warning-free, so that a new warning stands out; CI holds it there.
  add_compile_options(-Werror)
endif()
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  # Sanitizer trees are Debug builds (assertions and thread checks on) with light optimisation.
  add_compile_options(-O1 -g)
endif()

if(TELVO_SANITIZE STREQUAL "address")
  set(telvo_sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined
                            -fno-omit-frame-pointer)
elseif(TELVO_SANITIZE STREQUAL "thread")
  set(telvo_sanitizer_flags -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT TELVO_SANITIZE STREQUAL "")
  message(FATAL_ERROR "TELVO_SANITIZE must be empty, address or thread")
endif()
if(TELVO_FUZZ)
  set(telvo_sanitizer_flags -fsanitize=fuzzer-no-link,address,undefined
                            -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
endif()
add_compile_options(${telvo_sanitizer_flags})
add_link_options(${telvo_sanitizer_flags})

set(TELVO_BUILD_TESTS ON)
if(TELVO_FUZZ)
  set(TELVO_BUILD_TESTS OFF)
  file(WRITE ${PROJECT_BINARY_DIR}/fuzz_targets.txt "")
  add_custom_target(fuzzers)
endif()

if(TELVO_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  find_package(benchmark REQUIRED)
  include(GoogleTest)
  add_custom_target(threading_tests)
  add_test(NAME exported_symbols
           COMMAND ${PROJECT_SOURCE_DIR}/tools/check_exports.sh ${PROJECT_BINARY_DIR})
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME check_layers
           COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/check_layers_test.py)
endif()

# telvo_test(<name> SOURCES <files...> LIBS <targets...> [THREADING] [REALTIME])
# A gtest program; each of its tests runs as its own CTest test. THREADING marks the tests that
# the ThreadSanitizer tree builds and runs again; that tree builds nothing else. REALTIME labels
# tests that keep time with the wall clock, which ./dev.sh runs after the parallel batch.
function(telvo_test name)
  cmake_parse_arguments(arg "THREADING;REALTIME" "" "SOURCES;LIBS" ${ARGN})
  if(NOT TELVO_BUILD_TESTS)
    return()
  endif()
  if(TELVO_SANITIZE STREQUAL "thread" AND NOT arg_THREADING)
    return()
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} GTest::gmock GTest::gtest_main)
  set(labels unit)
  if(arg_THREADING)
    set(labels threading)
    add_dependencies(threading_tests ${name})
  endif()
  if(arg_REALTIME)
    # Runs against the clock (virtual devices, host processes, outside tools): run apart from
    # the parallel batch, which would starve it. One label: the discovery script cannot carry a
    # list.
    string(APPEND labels -realtime)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS "${labels}")
endfunction()

# telvo_fuzzer(<name> SOURCES <files...> LIBS <targets...> [UNREPEATABLE <why>])
# A libFuzzer target, declared in fuzz/CMakeLists.txt and built only in the fuzz tree; its seed
# corpus is fuzz/corpus/<name>/. <name>_replay runs the same target without libFuzzer and checks
# that every input behaves the same whatever ran before it (fuzz/replay_check.cc); a target whose
# runs differ for a reason of the system's own (threads, random numbers it must draw) says why
# instead and has no such check.
function(telvo_fuzzer name)
  cmake_parse_arguments(arg "" "UNREPEATABLE" "SOURCES;LIBS" ${ARGN})
  if(NOT TELVO_FUZZ)
    return()
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers ${name})
  if(NOT arg_UNREPEATABLE)
    # The check counts the target's edges, not its own.
    set_source_files_properties(${PROJECT_SOURCE_DIR}/fuzz/replay_check.cc
                                PROPERTIES COMPILE_OPTIONS -fno-sanitize=fuzzer-no-link)
    add_executable(${name}_replay ${arg_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/replay_check.cc)
    target_link_libraries(${name}_replay PRIVATE ${arg_LIBS})
    add_dependencies(fuzzers ${name}_replay)
  endif()
  file(APPEND ${PROJECT_BINARY_DIR}/fuzz_targets.txt "${name}\n")
endfunction()

# telvo_benchmark(<name> SOURCES <files...> LIBS <targets...>)
# A Google Benchmark program in bench/; built with the tests, run by ./dev.sh bench.
function(telvo_benchmark name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT TELVO_BUILD_TESTS OR TELVO_SANITIZE STREQUAL "thread")
    return()
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} benchmark::benchmark)
endfunction()
