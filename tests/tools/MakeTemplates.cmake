# Writes the template documents again from data/SysTempl.dat and compares them byte for byte with the shipped
# ones in data/Templates; each written document must also load (diz-dump). Also every shipped document must have
# been written from the table: no stray file in data/Templates.
# -DTOOL=make-templates -DDUMP=diz-dump -DDATA=<source>/data -DWORK=<scratch folder>
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${TOOL} ${DATA}/SysTempl.dat ${WORK} RESULT_VARIABLE result OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "make-templates failed (${result}): ${out}${err}")
endif()
file(GLOB written RELATIVE ${WORK} ${WORK}/*.diz)
file(GLOB shipped RELATIVE ${DATA}/Templates ${DATA}/Templates/*)
list(LENGTH written count)
if(count LESS 17)
  message(FATAL_ERROR "make-templates wrote ${count} documents, expected one per listed system type: ${written}")
endif()
list(SORT written)
list(SORT shipped)
if(NOT written STREQUAL shipped)
  message(FATAL_ERROR "data/Templates holds [${shipped}], the table gives [${written}]")
endif()
foreach(name IN LISTS written)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${name} ${DATA}/Templates/${name}
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${name} differs from the shipped one; run: make-templates data/SysTempl.dat data/Templates")
  endif()
  execute_process(COMMAND ${DUMP} ${WORK}/${name} RESULT_VARIABLE loads OUTPUT_QUIET ERROR_VARIABLE why)
  if(NOT loads EQUAL 0)
    message(FATAL_ERROR "${name} does not load: ${why}")
  endif()
endforeach()
message(STATUS "${count} template documents match the shipped ones")
