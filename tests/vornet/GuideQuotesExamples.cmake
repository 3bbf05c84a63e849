# Fails unless the guide holds each example program whole in a code block,
# so that what a reader copies is what the build compiles and runs.
file(READ "${GUIDE}" guide)
foreach(example_file ${EXAMPLES})
  file(READ "${example_file}" example)
  string(FIND "${guide}" "```cpp\n${example}```\n" at)
  if(at EQUAL -1)
    get_filename_component(name "${example_file}" NAME)
    message(FATAL_ERROR "${GUIDE} does not quote ${name} as it is: copy the file into its cpp code block")
  endif()
endforeach()
