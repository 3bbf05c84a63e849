# The compiler settings every part of the tree is built with. The editor's
# top level includes it; the networking library includes it when it is built
# alone or from another project, so that it is built the same way there.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
# The networking library is shared and links the platform layer statically.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

option(QUILLOW_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

# Wire formats and test vectors depend on exact float arithmetic.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)

if(QUILLOW_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
