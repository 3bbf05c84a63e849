# Fails unless the README holds the example program whole in a code block,
# so that what a reader copies is what the build compiles and runs.
file(READ "${README}" readme)
file(READ "${EXAMPLE}" example)
string(FIND "${readme}" "```cpp\n${example}```\n" at)
if(at EQUAL -1)
  get_filename_component(name "${EXAMPLE}" NAME)
  message(FATAL_ERROR "README.md does not quote ${name} as it is: copy the file into its cpp code block")
endif()
