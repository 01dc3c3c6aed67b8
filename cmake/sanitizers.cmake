# The sanitizer build (tools/test-asan, tools/test-fuzz): AddressSanitizer and
# UndefinedBehaviorSanitizer on every target, with clang. Everything is also compiled with the
# fuzzer's coverage instrumentation, so the GoogleTest programs and the libFuzzer targets share
# one set of objects: the costly compile happens once for both suites. Programs that are not
# fuzz targets link only the two sanitizers; the coverage hooks then fall back to the no-op
# defaults of the sanitizer runtime.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "BRISEL_SANITIZE needs clang (libFuzzer): configure with CC=clang CXX=clang++")
endif()

set(BRISEL_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
add_compile_options(${BRISEL_SANITIZE_FLAGS} -fsanitize=fuzzer-no-link)
add_link_options(-fsanitize=address,undefined)
