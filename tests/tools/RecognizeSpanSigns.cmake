# The recognize tool (what scripts/run runs) on the octave page: its report counts the octave lines, multi-measure
# rests and segno and coda signs that reached the score (the octave lines, rests and the page's three segnos and
# three codas must have), and the written document loads.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${PAGE} DESTINATION ${WORK})
get_filename_component(name ${PAGE} NAME_WE)

execute_process(COMMAND ${TOOL} ${WORK}/${name}.tif RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/${name}.diz)
  message(FATAL_ERROR "recognize failed (${rc}): ${out} ${err}")
endif()
string(REGEX MATCH "octave lines ([0-9]+), multi-measure rests ([0-9]+), segno and coda signs ([0-9]+)" line "${out}")
if(NOT line)
  message(FATAL_ERROR "no count of octave lines, multi-measure rests and jump signs: ${out}")
endif()
if(CMAKE_MATCH_1 EQUAL 0 OR CMAKE_MATCH_2 EQUAL 0 OR CMAKE_MATCH_3 LESS 6)
  message(FATAL_ERROR "the page's octave lines, multi-measure rests, segnos or codas did not reach the score: ${line}")
endif()
message(STATUS "${line}")
execute_process(COMMAND ${DUMP} ${WORK}/${name}.diz RESULT_VARIABLE rc OUTPUT_VARIABLE dump ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the written document does not load (${rc}): ${err}")
endif()
