# Installs the built project into a fresh prefix, then configures, builds and runs
# a small client that knows the library only through find_package.
foreach(var BUILD_DIR SOURCE_DIR WORK_DIR)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "Failed (${rc}): ${ARGN}\n${out}")
    endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
# The client is built as the library was, so that an instrumented library finds
# its sanitizer runtime in the client.
string(REPLACE ";" " " client_flags "${CLIENT_FLAGS}")
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/client -B ${WORK_DIR}/client -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${CLIENT_COMPILER}
    "-DCMAKE_CXX_FLAGS=${client_flags}" "-DCMAKE_EXE_LINKER_FLAGS=${client_flags}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/client)
run(${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${WORK_DIR}/client/package_client)
message(STATUS "installed package builds and runs a client")
