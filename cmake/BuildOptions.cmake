# Flags every target of the project links PRIVATE: warnings and, on request,
# the sanitizers. CONTRIBUTING says why these warnings and not others.
add_library(build_options INTERFACE)
target_compile_options(build_options INTERFACE
  -Wall -Wextra
  -Wshadow -Wconversion -Wold-style-cast -Wcast-qual -Wimplicit-fallthrough
  -Wsuggest-override -Wnon-virtual-dtor -Woverloaded-virtual
  # clang's -Wconversion takes in the sign conversions, which gcc's leaves out.
  $<$<CXX_COMPILER_ID:Clang>:-Wno-sign-conversion>
  $<$<BOOL:${SPECTRUMSCOPE_WERROR}>:-Werror>)

if(SPECTRUMSCOPE_SANITIZE)
  target_compile_options(build_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(build_options INTERFACE -fsanitize=address,undefined)
endif()

# Coverage for libFuzzer in every target, so the fuzz targets see into the libraries they link.
if(SPECTRUMSCOPE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "SPECTRUMSCOPE_FUZZ needs clang (for example -DCMAKE_CXX_COMPILER=clang++-14)")
  endif()
  target_compile_options(build_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
