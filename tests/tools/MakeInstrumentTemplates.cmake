# Writes the program's instrument templates again from data/tables/instruments.txt and compares them byte for byte
# with the shipped data/instemp.dat, twice, so that two runs give the same bytes.
# -DTOOL=make-templates -DDATA=<source>/data -DWORK=<scratch folder>
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
foreach(run 1 2)
  execute_process(COMMAND ${TOOL} --instruments ${DATA}/tables/instruments.txt ${WORK}/instemp${run}.dat
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "make-templates --instruments failed (${result}): ${out}${err}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/instemp${run}.dat ${DATA}/instemp.dat
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "run ${run} differs from data/instemp.dat; run: "
                        "make-templates --instruments data/tables/instruments.txt data/instemp.dat")
  endif()
endforeach()
message(STATUS "${out}")
