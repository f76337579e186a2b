# The source packages the build compiles (NASM for Windows, Zydis for every
# build) come from the source cache, VARNOCK_SOURCE_CACHE, which the set-up
# step fills (scripts/setup.sh unpacks Debian's source packages there through
# scripts/fetch-source). The configure only reads it: it fetches nothing. A
# tree counts once its .complete file exists, so that a tree unpacked by hand
# (the README's MSYS2 route) serves as well as one apt-get unpacked.

# Sets `result` to the unpacked source tree of `package`, or stops the
# configure with the command that fills the cache.
function(varnock_source_tree package result)
  get_filename_component(tree ${VARNOCK_SOURCE_CACHE}/${package} REALPATH)
  if(NOT EXISTS ${tree}/.complete)
    if(VARNOCK_SOURCE_CACHE STREQUAL "${PROJECT_SOURCE_DIR}/build/sources")
      set(setup "`make setup` (or scripts/setup.sh)")
    else()
      set(setup "`VARNOCK_SOURCE_CACHE=${VARNOCK_SOURCE_CACHE} scripts/setup.sh`")
    endif()
    message(FATAL_ERROR "The source of ${package} is not in the source cache "
                        "${VARNOCK_SOURCE_CACHE}: run ${setup} first, which unpacks "
                        "Debian's nasm and zydis source packages there.")
  endif()
  set(${result} ${tree} PARENT_SCOPE)
endfunction()
