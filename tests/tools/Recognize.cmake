# The recognize tool on a corpus page: writes a DIZ document beside the page and reports (the page's clefs and
# key signatures among what it counts); a second run never
# writes over the first document, and with --notes lists one line for each note it reports; a file that is not
# an image gives an error and no document.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${PAGE} DESTINATION ${WORK})
get_filename_component(name ${PAGE} NAME_WE)

execute_process(COMMAND ${TOOL} ${WORK}/${name}.tif RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/${name}.diz)
  message(FATAL_ERROR "recognize failed (${rc}): ${out} ${err}")
endif()
if(NOT out MATCHES "pages 1, systems [1-9][0-9]*, parts 1, staves [1-9][0-9]*, measures [1-9][0-9]*"
   OR NOT out MATCHES "clefs [1-9][0-9]*, key signatures [1-9][0-9]*, time signatures [0-9]+"
   OR NOT out MATCHES "chords [0-9]+, notes [0-9]+, beams [0-9]+, pedal lines [0-9]+")
  message(FATAL_ERROR "no report: ${out}")
endif()
execute_process(COMMAND ${DUMP} ${WORK}/${name}.diz RESULT_VARIABLE rc OUTPUT_VARIABLE dump ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT dump MATCHES "brln")
  message(FATAL_ERROR "the document does not read back (${rc}): ${err}")
endif()

execute_process(COMMAND ${TOOL} ${WORK}/${name}.tif RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/${name}-2.diz OR NOT out MATCHES "exists")
  message(FATAL_ERROR "second run (${rc}): ${out} ${err}")
endif()

execute_process(COMMAND ${TOOL} --notes ${WORK}/${name}.tif RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCH "notes ([0-9]+), beams" reported "${out}")
set(reported ${CMAKE_MATCH_1})
string(REGEX MATCHALL "\npart [0-9]+ staff [0-9]+ bar [0-9]+ \\(page 1 line [0-9]+ bar [0-9]+\\) voice [1-4] position -?[0-9]+ onset [0-9/]+ [a-z0-9]+ dots [0-9] beam [-0-9]+"
       listed "${out}")
list(LENGTH listed count)
if(NOT rc EQUAL 0 OR reported STREQUAL "" OR reported EQUAL 0 OR NOT count EQUAL reported)
  message(FATAL_ERROR "--notes lists ${count} notes of ${reported} (${rc}): ${out} ${err}")
endif()

file(WRITE ${WORK}/notes.tif "not an image")
execute_process(COMMAND ${TOOL} ${WORK}/notes.tif RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR EXISTS ${WORK}/notes.diz OR NOT err MATCHES "not a page image")
  message(FATAL_ERROR "a file that is not an image (${rc}): ${err}")
endif()
execute_process(COMMAND ${TOOL} ${WORK}/missing.tif RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "no such file")
  message(FATAL_ERROR "a missing file (${rc}): ${err}")
endif()
