# scripts/run as a user runs it from a folder of their own: relative paths name the user's files, never the
# repository's. The script runs in a copy of the repository's layout whose set-up, cmake and tools are stand-ins
# that report the folder they run in and the file they were given, so the test needs no build.
file(REMOVE_RECURSE ${WORK})
set(root ${WORK}/checkout)
set(stubs ${WORK}/stubs)
set(caller ${WORK}/caller)
file(MAKE_DIRECTORY ${root}/scripts ${root}/build/release/tools ${stubs} ${caller})
file(COPY ${SCRIPT} DESTINATION ${root}/scripts)

set(quiet "#!/usr/bin/env bash\nexit 0\n")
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
