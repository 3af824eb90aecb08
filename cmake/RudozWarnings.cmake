function(rudoz_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor
                                           -Wno-missing-field-initializers)
  if(RUDOZ_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
