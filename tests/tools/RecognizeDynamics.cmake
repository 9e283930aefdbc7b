# The recognize tool (what scripts/run runs) on a page of piano systems with a dynamic between the staves and a
# pedal's press mark and release star under every bar: the report counts the dynamics and pedal marks, which the
# written document holds as its records.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${PAGE} DESTINATION ${WORK})
get_filename_component(name ${PAGE} NAME_WE)

execute_process(COMMAND ${TOOL} ${WORK}/${name}.tif RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/${name}.diz)
  message(FATAL_ERROR "recognize failed (${rc}): ${out} ${err}")
endif()
string(REGEX MATCH "dynamics ([0-9]+), pedal marks ([0-9]+)" line "${out}")
set(dynamics ${CMAKE_MATCH_1})
set(pedals ${CMAKE_MATCH_2})
# The page engraves 35 bars: 27 dynamics the score shows (the others are sf and sfz), 35 press marks and 35 stars.
if(line STREQUAL "" OR dynamics LESS 10 OR dynamics GREATER 27 OR pedals LESS 30 OR pedals GREATER 70)
  message(FATAL_ERROR "dynamics ${dynamics} and pedal marks ${pedals} reported: ${out}")
endif()
execute_process(COMMAND ${DUMP} ${WORK}/${name}.diz RESULT_VARIABLE rc OUTPUT_VARIABLE dump ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT dump MATCHES "dyns" OR NOT dump MATCHES "pedl")
  message(FATAL_ERROR "the document does not hold them (${rc}): ${err}")
endif()
