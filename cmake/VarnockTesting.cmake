# Test helpers. A test is one line:
#   varnock_test(NAME name SOURCES a.cpp ... LIBS target ...)
# It builds a GoogleTest executable for the current build (host or Windows)
# and registers it with ctest. With STANDARD_USER it runs in a session of its
# own whose system directories a Wine process cannot write, as a standard
# user's program cannot on current Windows. Windows tests run under Wine in the private
# prefix of this build directory (64-bit, or WoW64 for the 32-bit build); the prefix, its wineserver and a private
# Xvfb are started by a ctest fixture before the first Windows test and
# stopped after the last.
#   varnock_fuzz(NAME name SOURCES ... LIBS ... [SECONDS n] [SEEDS dir])
# builds a libFuzzer target (host clang builds only) and runs it for a
# bounded time as a test, from its corpus and the read-only seeds in dir
# (by convention name.seeds beside the target, where `make fuzz` looks).

set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# GoogleTest is compiled from its source by every build, with the build's own
# compiler: the Windows builds have no prebuilt one (Debian's googletest
# package installs the source).
set(VARNOCK_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source tree")
if(NOT EXISTS ${VARNOCK_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest source in ${VARNOCK_GOOGLETEST_SOURCE}: install Debian's "
                      "googletest package (`make setup`) or set VARNOCK_GOOGLETEST_SOURCE")
endif()
add_subdirectory(${VARNOCK_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# In the tests' language, so that its printers for UTF-8 strings (char8_t)
# are built as the tests use them.
foreach(t gtest gtest_main)
  target_compile_features(${t} PUBLIC cxx_std_20)
endforeach()
if(VARNOCK_SANITIZE)
  foreach(t gtest gtest_main)
    target_compile_options(${t} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
  endforeach()
endif()

set(VARNOCK_WINE_STATE ${PROJECT_BINARY_DIR}/wine)
# Windows programs built on Linux run under Wine; built on Windows, as they are.
set(VARNOCK_UNDER_WINE OFF)
if(WIN32 AND NOT CMAKE_HOST_WIN32)
  set(VARNOCK_UNDER_WINE ON)
endif()
# A 32-bit build built on Linux runs under 32-bit Wine, which this kernel can
# only run through qemu-user: the build fetches qemu-i386 and builds the
# library that repairs qemu's signal contexts (tests/harness). The suite then
# runs through scripts/test-win32, which registers qemu for i386 programs
# while it runs.
set(VARNOCK_WOW64 OFF)
if(VARNOCK_UNDER_WINE AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(VARNOCK_WOW64 ON)
endif()
if(VARNOCK_UNDER_WINE)
  set(wine_bits 64)
  set(wow64_settings "")
  if(VARNOCK_WOW64)
    set(wine_bits 32)
    set(VARNOCK_QEMU_DIR ${PROJECT_BINARY_DIR}/qemu)
    set(VARNOCK_QEMU ${VARNOCK_QEMU_DIR}/usr/bin/qemu-i386)
    set(VARNOCK_TRAPNO_DIR ${PROJECT_BINARY_DIR}/trapno)
    add_custom_command(OUTPUT ${VARNOCK_QEMU}
      COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-qemu ${VARNOCK_QEMU_DIR}
      DEPENDS ${PROJECT_SOURCE_DIR}/scripts/fetch-qemu
      COMMENT "Fetching qemu-i386 (qemu-user 10, bookworm-backports)"
      VERBATIM)
    add_custom_target(varnock_qemu ALL DEPENDS ${VARNOCK_QEMU})
    set(wow64_settings "varnock_qemu=${VARNOCK_QEMU}\nvarnock_trapno_dir=${VARNOCK_TRAPNO_DIR}\n")
  endif()
  # What the Wine scripts (wine-env.sh) need to know about this build.
  file(CONFIGURE OUTPUT ${VARNOCK_WINE_STATE}/build.env
       CONTENT "# Written by CMake for this build's Wine session.\nvarnock_wine_bits=${wine_bits}\n${wow64_settings}"
       @ONLY)
  set(VARNOCK_WINE_RUN ${PROJECT_SOURCE_DIR}/scripts/wine-run ${VARNOCK_WINE_STATE})
  add_test(NAME wine_session_up
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-session ${VARNOCK_WINE_STATE} up)
  add_test(NAME wine_session_down
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-session ${VARNOCK_WINE_STATE} down)
  set_tests_properties(wine_session_up PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
  set_tests_properties(wine_session_down PROPERTIES FIXTURES_CLEANUP wine)

  # The standard user's session: a prefix of its own, whose system32 and
  # syswow64 no Wine process can write (scripts/wine-session).
  set(VARNOCK_STANDARD_USER_STATE ${PROJECT_BINARY_DIR}/wine-standard-user)
  file(CONFIGURE OUTPUT ${VARNOCK_STANDARD_USER_STATE}/build.env
       CONTENT "# Written by CMake for this build's standard-user Wine session.\nvarnock_wine_bits=${wine_bits}\nvarnock_standard_user=1\n${wow64_settings}"
       @ONLY)
  set(VARNOCK_STANDARD_USER_RUN
      ${PROJECT_SOURCE_DIR}/scripts/wine-run ${VARNOCK_STANDARD_USER_STATE})
  add_test(NAME standard_user_session_up
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-session ${VARNOCK_STANDARD_USER_STATE} up)
  add_test(NAME standard_user_session_down
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-session ${VARNOCK_STANDARD_USER_STATE} down)
  set_tests_properties(standard_user_session_up PROPERTIES
    FIXTURES_SETUP standard_user TIMEOUT 300)
  set_tests_properties(standard_user_session_down PROPERTIES FIXTURES_CLEANUP standard_user)
endif()

# Marks tests as needing the Wine session (no-op on host builds).
function(varnock_wine_tests)
  if(VARNOCK_UNDER_WINE)
    set_tests_properties(${ARGN} PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK wine_prefix)
  endif()
endfunction()

# Marks tests as needing the standard user's session (Windows builds under
# Wine only).
function(varnock_standard_user_tests)
  set_tests_properties(${ARGN} PROPERTIES
    FIXTURES_REQUIRED standard_user RESOURCE_LOCK standard_user_prefix)
endfunction()

function(varnock_test)
  cmake_parse_arguments(T "STANDARD_USER" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} varnock_options gtest gtest_main)
  if(VARNOCK_UNDER_WINE)
    set(run "${VARNOCK_WINE_RUN}")
    if(T_STANDARD_USER)
      set(run "${VARNOCK_STANDARD_USER_RUN}")
    endif()
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "${run}")
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_brief=1)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT})
  if(T_STANDARD_USER AND VARNOCK_UNDER_WINE)
    varnock_standard_user_tests(${T_NAME})
  else()
    varnock_wine_tests(${T_NAME})
  endif()
endfunction()

function(varnock_fuzz)
  if(WIN32 OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  cmake_parse_arguments(F "" "NAME;SECONDS;SEEDS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_SECONDS)
    set(F_SECONDS 30)
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS} varnock_options)
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}.corpus)
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME ${F_NAME}
           COMMAND ${F_NAME} -max_total_time=${F_SECONDS} -print_final_stats=1 ${corpus} ${F_SEEDS})
  set_tests_properties(${F_NAME} PROPERTIES TIMEOUT 600)
endfunction()
