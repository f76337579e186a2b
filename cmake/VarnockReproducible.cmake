# Reproducible Windows images: one commit gives the same bytes in every
# build directory and at every time (varnock.exe, and the assembler and
# decoding images inside it).
#
# Time stamps. ld writes the PE time stamps (the file header's and the export
# directory's) from SOURCE_DATE_EPOCH when that is set, and the checksum
# follows from the bytes. VARNOCK_SOURCE_DATE_EPOCH is taken once, when the
# build directory is first configured: SOURCE_DATE_EPOCH from the
# environment, else the time of the checked-out commit, else 0 outside a git
# checkout. `make dist` sets it to the time of the commit it packs.
if(NOT DEFINED CACHE{VARNOCK_SOURCE_DATE_EPOCH})
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch $ENV{SOURCE_DATE_EPOCH})
  else()
    execute_process(
      COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE git_result ERROR_QUIET)
    if(NOT git_result EQUAL 0)
      set(epoch 0)
    endif()
  endif()
  set(VARNOCK_SOURCE_DATE_EPOCH "${epoch}" CACHE STRING
      "Seconds since 1970 written as the images' PE time stamps")
endif()
if(NOT VARNOCK_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "VARNOCK_SOURCE_DATE_EPOCH must be a number of seconds, "
                      "not '${VARNOCK_SOURCE_DATE_EPOCH}'")
endif()

# Every link of this build runs with it; scripts/build-nasm passes it to
# NASM's link.
set(VARNOCK_LINK_ENVIRONMENT SOURCE_DATE_EPOCH=${VARNOCK_SOURCE_DATE_EPOCH})
set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env ${VARNOCK_LINK_ENVIRONMENT})
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env ${VARNOCK_LINK_ENVIRONMENT})

# Paths. The compiler writes the source, build and source-cache directories
# relative (into __FILE__ and the debug information); where two match, the
# later, longer one wins. Zydis links this too; varnock_options carries it
# for our own code.
get_filename_component(source_cache_path ${VARNOCK_SOURCE_CACHE} REALPATH)
add_library(varnock_relative_paths INTERFACE)
target_compile_options(varnock_relative_paths INTERFACE
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
  -ffile-prefix-map=${PROJECT_BINARY_DIR}=build
  -ffile-prefix-map=${source_cache_path}=sources)
target_link_libraries(varnock_options INTERFACE varnock_relative_paths)
