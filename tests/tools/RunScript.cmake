# scripts/run as a user runs it from a folder of their own: relative paths name the user's files, never the
# repository's. The script runs in a copy of the repository's layout whose set-up, cmake and tools are stand-ins
# that report the folder they run in and the file they were given, so the test needs no build. The set-up and
# cmake stand-ins note each call: a run sets up and builds only when no set-up succeeded yet or a source changed.
file(REMOVE_RECURSE ${WORK})
set(root ${WORK}/checkout)
set(stubs ${WORK}/stubs)
set(caller ${WORK}/caller)
file(MAKE_DIRECTORY ${root}/scripts ${root}/src/model ${root}/build/release/tools ${stubs} ${caller})
file(WRITE ${root}/src/model/CScore.cpp "// a source\n")
file(COPY ${SCRIPT} DESTINATION ${root}/scripts)

set(quiet "#!/usr/bin/env bash\necho \"$(basename \"$0\")\" >>${WORK}/calls\n")
set(report "#!/usr/bin/env bash\necho \"in $PWD\"\nfor f in \"$@\"; do echo \"read $(cat \"$f\")\"; done\n")
file(WRITE ${root}/scripts/setup "${quiet}")
file(WRITE ${stubs}/cmake "${quiet}")
file(WRITE ${root}/build/release/tools/recognize "${report}")
file(WRITE ${root}/build/release/tools/diz-dump "${report}")
file(CHMOD ${root}/scripts/setup ${stubs}/cmake ${root}/build/release/tools/recognize
     ${root}/build/release/tools/diz-dump PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# The same names in the checkout and in the user's folder, with different contents.
foreach(name mine.diz page.tif)
  file(WRITE ${root}/${name} "the repository's ${name}")
  file(WRITE ${caller}/${name} "the user's ${name}")
endforeach()

foreach(name mine.diz page.tif)
  execute_process(COMMAND env PATH=${stubs}:$ENV{PATH} bash ${root}/scripts/run ${name}
                  WORKING_DIRECTORY ${caller} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "scripts/run ${name} failed (${rc}): ${out} ${err}")
  endif()
  if(NOT out MATCHES "in ${caller}\n" OR NOT out MATCHES "read the user's ${name}")
    message(FATAL_ERROR "scripts/run ${name} did not read the user's file from the user's folder: ${out}")
  endif()
endforeach()

# What each run set up: the first one set up and built; a run with nothing changed starts the tool at once; a
# changed or removed source sets up and builds again.
function(expect_calls what expected)
  set(calls "")
  if(EXISTS ${WORK}/calls)
    file(READ ${WORK}/calls calls)
    file(REMOVE ${WORK}/calls)
  endif()
  string(REPLACE "\n" " " calls "${calls}")
  string(STRIP "${calls}" calls)
  if(NOT calls STREQUAL "${expected}")
    message(FATAL_ERROR "scripts/run ${what}: called '${calls}', expected '${expected}'")
  endif()
endfunction()
function(run_page)
  execute_process(COMMAND env PATH=${stubs}:$ENV{PATH} bash ${root}/scripts/run page.tif
                  WORKING_DIRECTORY ${caller} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "read the user's page.tif")
    message(FATAL_ERROR "scripts/run page.tif failed (${rc}): ${out} ${err}")
  endif()
endfunction()
expect_calls("after the first runs" "setup cmake cmake")
run_page()
expect_calls("with nothing changed" "")
# A change is newer than the stamp of the last set-up: the stamp is set back a minute before each change.
set(stamp ${root}/build/release/.run-stamp)
execute_process(COMMAND touch -d "-1 minute" ${stamp})
file(TOUCH ${root}/src/model/CScore.cpp)
run_page()
expect_calls("after a source changed" "setup cmake cmake")
run_page()
expect_calls("with nothing changed since" "")
execute_process(COMMAND touch -d "-1 minute" ${stamp})
file(REMOVE ${root}/src/model/CScore.cpp)
run_page()
expect_calls("after a source was removed" "setup cmake cmake")
