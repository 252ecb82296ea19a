# Flags every target of the project links PRIVATE: warnings and, on request,
# the sanitizers.
add_library(build_options INTERFACE)
target_compile_options(build_options INTERFACE
  -Wall -Wextra
  $<$<BOOL:${SPECTRUMSCOPE_WERROR}>:-Werror>)

if(SPECTRUMSCOPE_SANITIZE)
  target_compile_options(build_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(build_options INTERFACE -fsanitize=address,undefined)
endif()
