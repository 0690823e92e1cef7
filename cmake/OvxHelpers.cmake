# Shared build helpers: warnings for our own targets and the test registration
# that prefixes every CTest name with its layer.

function(ovx_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# Adds the sub-directories of the given layer folders that exist, so that a
# layer joins the build as soon as its folder holds a CMakeLists.txt.
function(ovx_add_layers)
  foreach(layer IN LISTS ARGN)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${layer}/CMakeLists.txt")
      add_subdirectory(${layer})
    endif()
  endforeach()
endfunction()

# The environment of a test travels as one "--ovx-env=NAME=value|NAME=value"
# argument that the test main applies before anything else: CTest's
# ENVIRONMENT property cannot pass a list through gtest_discover_tests.
function(_ovx_discover exe prefix suffix)
  string(REPLACE ";" "|" env "${ARGN}")
  set(args EXTRA_ARGS "--ovx-env=${env}" DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(suffix STREQUAL "")
    gtest_discover_tests(${exe} TEST_PREFIX "${prefix}" ${args})
  else()
    gtest_discover_tests(${exe} TEST_PREFIX "${prefix}" TEST_SUFFIX "${suffix}" ${args})
  endif()
endfunction()

# ovx_add_test(<layer> <name> SOURCES ... LIBS ... [TZ_MATRIX] [MAIN <lib>])
# One GoogleTest executable; its cases become CTest tests named
# "<layer>.<Suite>.<Case>", run headless. With TZ_MATRIX the cases run twice,
# under two time zones and two locales, because results must not depend on either.
# MAIN names the library with main() (default ovx_test_main; widget suites
# take ovx_test_main_gui).
function(ovx_add_test layer name)
  cmake_parse_arguments(T "TZ_MATRIX" "MAIN" "SOURCES;LIBS" ${ARGN})
  if(NOT T_MAIN)
    set(T_MAIN ovx_test_main)
  endif()
  set(exe "${layer}_${name}")
  add_executable(${exe} ${T_SOURCES})
  target_link_libraries(${exe} PRIVATE ${T_LIBS} ${T_MAIN} GTest::gtest GTest::gmock)
  ovx_warnings(${exe})
  set(env "QT_QPA_PLATFORM=offscreen" "OVX_TEST_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}"
          "LOCPATH=${PROJECT_SOURCE_DIR}/build/locale")
  if(T_TZ_MATRIX)
    _ovx_discover(${exe} "${layer}." "@UTC" ${env} "TZ=UTC" "LC_ALL=C.UTF-8")
    _ovx_discover(${exe} "${layer}." "@Vladivostok-ru" ${env} "TZ=Asia/Vladivostok" "LC_ALL=ru_RU.UTF-8")
  else()
    _ovx_discover(${exe} "${layer}." "" ${env} "TZ=Europe/Moscow")
  endif()
endfunction()

# ovx_add_fuzz(<layer> <name> SOURCES ... LIBS ... CORPUS <dir>)
# The target defines LLVMFuzzerTestOneInput. Every build gets a replay program
# that feeds each file of the seed corpus to it once, registered as the CTest
# test "<layer>.fuzz.<name>"; with OVX_BUILD_FUZZ (clang) a real libFuzzer
# binary "fuzz_<name>" is built as well.
function(ovx_add_fuzz layer name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(replay_${name} ${F_SOURCES})
  target_link_libraries(replay_${name} PRIVATE ${F_LIBS} ovx_fuzz_replay_main)
  ovx_warnings(replay_${name})
  if(OVX_BUILD_TESTS)
    add_test(NAME ${layer}.fuzz.${name} COMMAND replay_${name} ${F_CORPUS})
    set_tests_properties(${layer}.fuzz.${name} PROPERTIES TIMEOUT 120
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  if(OVX_BUILD_FUZZ)
    add_executable(fuzz_${name} ${F_SOURCES})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS})
  endif()
endfunction()
