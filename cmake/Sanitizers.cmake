# One sanitizer configuration per build tree: address (ASan+UBSan) or thread (TSan).
if(TONECAST_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(TONECAST_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT TONECAST_SANITIZE STREQUAL "none")
  message(FATAL_ERROR "TONECAST_SANITIZE must be none, address or thread")
endif()

if(TONECAST_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "libFuzzer targets need clang (configure with CXX=clang++-14)")
endif()

# Fuzz trees instrument all of our code for coverage; only the fuzz targets link
# the libFuzzer driver.
if(TONECAST_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
