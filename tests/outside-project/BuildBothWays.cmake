# Builds the outside project both ways and runs what it built:
#   cmake -DINSTALL_FROM=<build tree> -DVORNET_SOURCE_DIR=<tree>/vornet
#         -DPROJECT_DIR=<this folder> -DPROGRAM_SOURCE=<program.cpp>
#         -DWORK_DIR=<scratch folder> -DGENERATOR=... -DCXX_COMPILER=...
#         -DBUILD_TYPE=... -P BuildBothWays.cmake
# First the library is installed from the build tree into a prefix of its
# own, and the project finds it there with find_package; then the project
# builds the library itself through add_subdirectory. Fails at the first step
# that does.

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${output}")
  endif()
  message(STATUS "${what}: done")
  set(step_output "${output}" PARENT_SCOPE)
endfunction()

# configure_and_build(name [cmake arguments...]) builds the project in
# WORK_DIR/<name>; BUILD_TARGETS, when set, limits what is built.
function(configure_and_build name)
  set(build_dir ${WORK_DIR}/${name})
  run_step("configuring the project (${name})"
           ${CMAKE_COMMAND} -S ${PROJECT_DIR} -B ${build_dir} -G ${GENERATOR}
           -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
           -DPROGRAM_SOURCE=${PROGRAM_SOURCE} ${ARGN})
  set(targets)
  foreach(target ${BUILD_TARGETS})
    list(APPEND targets --target ${target})
  endforeach()
  run_step("building the project (${name})" ${CMAKE_COMMAND} --build ${build_dir} --parallel 2 ${targets})
endfunction()

function(run_program name program)
  run_step("running ${program} (${name})" ${WORK_DIR}/${name}/${program})
  message(STATUS "${step_output}")
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${prefix})
run_step("installing the library" ${CMAKE_COMMAND} --install ${INSTALL_FROM} --prefix ${prefix})
configure_and_build(package -DCMAKE_PREFIX_PATH=${prefix})
run_program(package outside_program_vc)
run_program(package outside_program_vcd)

# The library built a second time from its sources: one build of it is
# enough to show that the folder stands on its own.
set(BUILD_TARGETS outside_program_vc)
configure_and_build(subdirectory -DVORNET_SOURCE_DIR=${VORNET_SOURCE_DIR})
run_program(subdirectory outside_program_vc)
