# The "Asan" build type: address and undefined-behaviour sanitizers, failing on the first report.
# Line tables only (-g1): reports still name file and line, and the build tree stays a fraction
# of the size full debug information makes it.
set(_vell_san "-O1 -g1 -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all")
set(CMAKE_C_FLAGS_ASAN "${_vell_san}" CACHE STRING "" FORCE)
set(CMAKE_CXX_FLAGS_ASAN "${_vell_san}" CACHE STRING "" FORCE)
set(CMAKE_EXE_LINKER_FLAGS_ASAN "-fsanitize=address,undefined" CACHE STRING "" FORCE)
set(CMAKE_SHARED_LINKER_FLAGS_ASAN "-fsanitize=address,undefined" CACHE STRING "" FORCE)

# Fuzzing: the libraries and the fuzz targets are also instrumented for coverage, which the
# sanitizers' runtime answers when no fuzzer is linked, so one build runs the tests and the fuzz
# targets alike; only the fuzz targets link the fuzzer's main. Combine with the Asan build type.
set(VELL_FUZZ_COMPILE_OPTIONS "")
if(VELL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VELL_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  set(VELL_FUZZ_COMPILE_OPTIONS -fsanitize=fuzzer-no-link)
endif()

# lld links the many test programs several times faster than the default linker.
find_program(VELL_LLD ld.lld)
if(VELL_LLD)
  add_link_options(-fuse-ld=lld)
endif()
