# Runs page-analysis on a corpus page copied to a name in Latin-1, which is not UTF-8, and checks that it prints
# JSON naming the image with replacement characters for the stray bytes; and on a FIFO, which it refuses at once
# instead of waiting for a writer.
# Called by CTest with -DTOOL=<page-analysis> -DPAGE=<corpus page> -DWORK=<scratch folder>.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
# CMake strings cannot name the file, so the shell makes the name: "été" in Latin-1.
execute_process(COMMAND sh -c [=[cp "$1" "$2/$(printf '\351t\351').tif" && exec "$0" "$2"/?t?.tif]=]
                        "${TOOL}" "${PAGE}" "${WORK}"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "page-analysis failed on a name that is not UTF-8: ${rc}\n${err}")
endif()
string(JSON image ERROR_VARIABLE error GET "${out}" image)
if(error)
  message(FATAL_ERROR "not JSON: ${error}\n${out}")
endif()
if(NOT image STREQUAL "${WORK}/�t�.tif")
  message(FATAL_ERROR "image is '${image}', expected '${WORK}/�t�.tif'")
endif()
string(JSON systems LENGTH "${out}" systems)
if(NOT systems EQUAL 4)
  message(FATAL_ERROR "expected the 4 systems of the piano page, got ${systems}")
endif()

execute_process(COMMAND mkfifo "${WORK}/pipe.tif" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot make a FIFO in ${WORK}")
endif()
execute_process(COMMAND "${TOOL}" "${WORK}/pipe.tif" TIMEOUT 60 ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 1 OR NOT err MATCHES "not a regular file")
  message(FATAL_ERROR "page-analysis on a FIFO: '${rc}' (expected 1 and a clear error)\n${err}")
endif()
file(REMOVE_RECURSE "${WORK}")
