# Tests run under wine64 in the x86_64 build; 32-bit test programs could not run on these machines.
set(TARNVEX_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "Wine prefix of the test run")
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
endif()

# Most of a test source's compile time goes to the headers it shares with the program's other
# sources (gtest, gmock, the Windows and Direct2D headers, nlohmann/json). A clean build
# (scripts/test) compiles each program's sources in batches, so that those are read once per
# batch. Off by default: a change to one test source then recompiles only that source.
option(TARNVEX_UNITY_TESTS "Compile each test program's sources in batches" OFF)

# tarnvex_add_test(<name> SOURCES ... [LIBS ...] [CUSTOM_MAIN] [USES_SERVICE] [OWN_SERVICE] [ALONE]
#                  [SEPARATE_SOURCES])
# One CTest per test executable: a Wine process per test case would cost more than the cases.
# USES_SERVICE: the program steers the one shared stand-in service, where the hosts built into
# the program point, and something outside its own code reaches it there (tarnvex.exe that it
# starts, web pages with the built-in hosts), so such programs run one at a time and link its
# client.
# OWN_SERVICE: the program reaches the service only through the addresses its client gives
# (StandinService::BaseUrl and its like, and the built-in hosts, which StandinServiceTest points
# there); each run starts a service of its own on free ports (scripts/wine-test) and runs beside
# the others.
# ALONE: the program moves the display's pointer or reads the screen under its windows; such
# programs run in lanes of their own, each lane a Wine prefix on a display of its own that
# runs one program at a time (scripts/lib.sh), beside the others.
# SEPARATE_SOURCES: the program's sources give their own helpers the same names, so they are
# never compiled in batches.
function(tarnvex_add_test name)
  cmake_parse_arguments(T "CUSTOM_MAIN;USES_SERVICE;OWN_SERVICE;ALONE;SEPARATE_SOURCES" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(TARNVEX_UNITY_TESTS AND NOT T_SEPARATE_SOURCES)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON)
    # A batch includes its sources, so GCC warns about every test whose fixture lies in an
    # anonymous namespace, as it would for one in a header that several sources share.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  target_link_libraries(${name} PRIVATE test_support ${T_LIBS} GTest::gmock)
  # A test program's own sources only drive the code under test, which its libraries build with
  # the program's flags: -Og compiles them in half the time -O2 takes.
  target_compile_options(${name} PRIVATE -Og)
  if(NOT T_CUSTOM_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gmock_main)
  endif()
  set(runner_options)
  if(T_ALONE)
    list(APPEND runner_options --alone)
  endif()
  if(T_OWN_SERVICE)
    list(APPEND runner_options --own-service)
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-test ${runner_options} /usr/lib/wine/wine64 $<TARGET_FILE:${name}> --gtest_brief=1)
  if(T_USES_SERVICE OR T_OWN_SERVICE)
    target_link_libraries(${name} PRIVATE standin_service_client)
  endif()
  # Programs that share the service, or a lane, run one after another: on a build without
  # CTest's timings of earlier runs they start first, so that their chain does not follow the
  # others at the end. The shared service's chain is the longer one.
  if(T_USES_SERVICE)
    set_property(TEST ${name} APPEND PROPERTY RESOURCE_LOCK standin_service)
    set_tests_properties(${name} PROPERTIES COST 200)
  endif()
  if(T_ALONE)
    set_tests_properties(${name} PROPERTIES RESOURCE_GROUPS "alone_lane:1")
    if(NOT T_USES_SERVICE)
      set_tests_properties(${name} PROPERTIES COST 100)
    endif()
  endif()
  # The timeout only catches a hang: the end-to-end run, 100 s on a quiet machine, took more
  # than 300 s beside four busy processes and other builds.
  # Wine ends a program whose stack overflowed with exit code 0, after whatever failures it
  # had printed: a run counts only with gtest's closing summary and no failed case.
  set_tests_properties(${name} PROPERTIES TIMEOUT 1200
    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [0-9]+ tests?\\."
    FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]"
    ENVIRONMENT "WINEPREFIX=${TARNVEX_WINEPREFIX};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=")
endfunction()

# tarnvex_add_benchmark(<name> SOURCES ... [LIBS ...])
# Not a test: a program that times the product against a baseline of the same run and
# prints the ratio. scripts/bench runs every one listed in <build>/benchmarks.txt.
function(tarnvex_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS})
  set_property(GLOBAL APPEND PROPERTY TARNVEX_BENCHMARKS ${name})
  get_property(all GLOBAL PROPERTY TARNVEX_BENCHMARKS)
  list(JOIN all "\n" text)
  file(WRITE ${CMAKE_BINARY_DIR}/benchmarks.txt "${text}\n")
endfunction()
