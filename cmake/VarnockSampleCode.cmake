# Real 32-bit code for the decoder's benchmark and its fuzz seeds: the .text
# section of an i686 Windows DLL that mingw-w64 installs (its libstdc++).
#   varnock_sample_code(OUT_VAR)
# sets OUT_VAR to the extracted file; targets that read it at build or run
# time depend on the target varnock_sample_code.

file(GLOB varnock_sample_images /usr/lib/gcc/i686-w64-mingw32/*-posix/libstdc++-6.dll)
set(varnock_sample_image_default "")
if(varnock_sample_images)
  list(GET varnock_sample_images 0 varnock_sample_image_default)
endif()
set(VARNOCK_SAMPLE_IMAGE ${varnock_sample_image_default} CACHE FILEPATH
    "The i686 PE whose .text section the decoder's benchmark and fuzz seeds use")

function(varnock_sample_code out_var)
  set(sample ${PROJECT_BINARY_DIR}/sample-code/sample.text)
  if(NOT TARGET varnock_sample_code)
    if(NOT VARNOCK_SAMPLE_IMAGE)
      message(FATAL_ERROR "No i686 DLL to take sample code from (run scripts/setup.sh)")
    endif()
    add_custom_command(OUTPUT ${sample}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/sample-code
      COMMAND i686-w64-mingw32-objcopy -O binary --only-section=.text
              ${VARNOCK_SAMPLE_IMAGE} ${sample}
      DEPENDS ${VARNOCK_SAMPLE_IMAGE}
      COMMENT "Extracting sample 32-bit code")
    add_custom_target(varnock_sample_code DEPENDS ${sample})
  endif()
  set(${out_var} ${sample} PARENT_SCOPE)
endfunction()
