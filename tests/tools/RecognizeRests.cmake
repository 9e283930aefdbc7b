# The recognize tool (what scripts/run runs) on a page of rests of every kind among plain notes: the report counts
# the rests that reached the score, which the written document holds as its rest records.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${PAGE} DESTINATION ${WORK})
get_filename_component(name ${PAGE} NAME_WE)

execute_process(COMMAND ${TOOL} ${WORK}/${name}.tif RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/${name}.diz)
  message(FATAL_ERROR "recognize failed (${rc}): ${out} ${err}")
endif()
string(REGEX MATCH "rests ([0-9]+)" line "${out}")
set(rests ${CMAKE_MATCH_1})
# The page engraves 92 rests; the whole, half and flagged ones among them are recognised.
if(line STREQUAL "" OR rests LESS 40 OR rests GREATER 92)
  message(FATAL_ERROR "rests ${rests} reported: ${out}")
endif()
execute_process(COMMAND ${DUMP} ${WORK}/${name}.diz RESULT_VARIABLE rc OUTPUT_VARIABLE dump ERROR_VARIABLE err)
string(REGEX MATCHALL "rest" records "${dump}")
list(LENGTH records count)
if(NOT rc EQUAL 0 OR count LESS 40)
  message(FATAL_ERROR "the document does not hold them (${rc}, ${count} rest records): ${err}")
endif()
