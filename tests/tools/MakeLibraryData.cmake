# Writes the text style library and the drum styles again from their tables under data/tables and compares them
# byte for byte with the shipped data/Corvanel.tsl and data/Style/*.cvd, twice, so that two runs give the same
# bytes and the shipped folder holds no style the table lacks.
# -DTOOL=make-templates -DDATA=<source>/data -DWORK=<scratch folder>
file(REMOVE_RECURSE ${WORK})
foreach(run 1 2)
  execute_process(COMMAND ${TOOL} --text-styles ${DATA}/tables/text-styles.txt ${WORK}/${run}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "make-templates --text-styles failed (${result}): ${out}${err}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${run}/Corvanel.tsl ${DATA}/Corvanel.tsl
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "run ${run} differs from data/Corvanel.tsl; run: "
                        "make-templates --text-styles data/tables/text-styles.txt data")
  endif()
  message(STATUS "${out}")

  execute_process(COMMAND ${TOOL} --drum-styles ${DATA}/tables/drum-styles.txt ${WORK}/${run}/Style
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "make-templates --drum-styles failed (${result}): ${out}${err}")
  endif()
  file(GLOB written RELATIVE ${WORK}/${run}/Style ${WORK}/${run}/Style/*)
  file(GLOB shipped RELATIVE ${DATA}/Style ${DATA}/Style/*)
  list(SORT written)
  list(SORT shipped)
  if(NOT written STREQUAL shipped)
    message(FATAL_ERROR "data/Style holds ${shipped}, the table gives ${written}")
  endif()
  foreach(name ${written})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${run}/Style/${name} ${DATA}/Style/${name}
                    RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
      message(FATAL_ERROR "run ${run}: ${name} differs from data/Style/${name}; run: "
                          "make-templates --drum-styles data/tables/drum-styles.txt data/Style")
    endif()
  endforeach()
  message(STATUS "${out}")
endforeach()
