# The gallery's score sheets of a stored document: one PNG picture a page, the same pages with the outlines of
# the layout boxes and the drag handles drawn over them, and a clear refusal of a file that is not a document.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

execute_process(COMMAND ${TOOL} ${WORK}/plain --score ${DOC} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/plain/score-001.png)
  message(FATAL_ERROR "no score sheet (${rc}): ${out} ${err}")
endif()

execute_process(COMMAND ${TOOL} ${WORK}/shown --score ${DOC} --boxes --handles RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/shown/score-001.png)
  message(FATAL_ERROR "no score sheet with boxes and handles (${rc}): ${out} ${err}")
endif()
file(SHA256 ${WORK}/plain/score-001.png plain)
file(SHA256 ${WORK}/shown/score-001.png shown)
if(plain STREQUAL shown)
  message(FATAL_ERROR "the boxes and handles left the sheet unchanged")
endif()

file(WRITE ${WORK}/notes.diz "not a score")
execute_process(COMMAND ${TOOL} ${WORK}/bad --score ${WORK}/notes.diz RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "not a readable score document")
  message(FATAL_ERROR "a file that is not a score (${rc}): ${err}")
endif()
