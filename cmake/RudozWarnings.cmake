function(rudoz_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor
                                           -Wno-missing-field-initializers)
  if(MINGW)
    # The cross-compiler's GCC 12 warns about overlapping copies inside its own std::string
    # when optimising, where there are none.
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(RUDOZ_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
