# Helpers shared by every folder's CMakeLists.txt.

# kv_threaded_test_needs(<targets...>)
# What the tests labelled "threads" run: the target threaded_tests builds
# these alone, so that the thread-sanitizer build makes nothing it never runs.
function(kv_threaded_test_needs)
  set_property(GLOBAL APPEND PROPERTY KV_THREADED_TEST_TARGETS ${ARGN})
endfunction()

# kv_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
# One GoogleTest executable whose cases CTest lists one by one.
function(kv_add_test name)
  if(NOT KV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(props TIMEOUT 300)
  if(ARG_LABELS)
    list(APPEND props LABELS ${ARG_LABELS})
  endif()
  if("threads" IN_LIST ARG_LABELS)
    kv_threaded_test_needs(${name})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# kv_add_bench(<name> SOURCES <files...> LIBS <targets...>)
# One Google Benchmark program; the target benchmarks builds them all.
function(kv_add_bench name)
  if(NOT KV_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_property(GLOBAL APPEND PROPERTY KV_BENCHMARKS ${name})
endfunction()

# kv_add_qt_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
# One Qt Test executable for widgets, run by CTest as one test on the
# offscreen platform, in a working folder of its own. Pictures a test keeps
# for people to look at go to $KV_ARTEFACTS_DIR (the build tree's artefacts/).
function(kv_add_qt_test name)
  if(NOT KV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test)
  set(workdir ${CMAKE_CURRENT_BINARY_DIR}/${name}.work)
  file(MAKE_DIRECTORY ${workdir} ${CMAKE_BINARY_DIR}/artefacts)
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${workdir})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KV_ARTEFACTS_DIR=${CMAKE_BINARY_DIR}/artefacts")
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  if("threads" IN_LIST ARG_LABELS)
    kv_threaded_test_needs(${name})
  endif()
endfunction()

# kv_add_umockdev_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
# A GoogleTest executable that runs under umockdev's preload, with the USB
# testbed of testsupport; left out where umockdev is missing. By hand:
# umockdev-wrapper <test program>.
function(kv_add_umockdev_test name)
  if(NOT KV_BUILD_TESTS OR NOT TARGET kv_test_usb_testbed)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kv_test_usb_testbed
                        GTest::gtest GTest::gmock GTest::gtest_main)
  # The tests run with umockdev's preload (the listing of the tests does not
  # need it). It comes before the address sanitizer's runtime, which the
  # testbed allows (kv_test_usb_testbed.h).
  set(props TIMEOUT 300 ENVIRONMENT "LD_PRELOAD=${KV_UMOCKDEV_PRELOAD}")
  if(ARG_LABELS)
    list(APPEND props LABELS ${ARG_LABELS})
  endif()
  if("threads" IN_LIST ARG_LABELS)
    kv_threaded_test_needs(${name})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
