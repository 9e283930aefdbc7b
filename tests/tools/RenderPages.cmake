# The render-pages tool on a stored document: one PNG picture a page, the same pages in one PDF, and a clear
# refusal of a file that is not a score document.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

execute_process(COMMAND ${TOOL} ${DOC} ${WORK}/png RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB pictures ${WORK}/png/page-*.png)
list(LENGTH pictures count)
if(NOT rc EQUAL 0 OR count EQUAL 0 OR NOT EXISTS ${WORK}/png/page-001.png)
  message(FATAL_ERROR "no pictures (${rc}): ${out} ${err}")
endif()

execute_process(COMMAND ${TOOL} ${DOC} ${WORK}/pdf --pdf --zoom 0.5 RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/pdf/pages.pdf)
  message(FATAL_ERROR "no PDF (${rc}): ${out} ${err}")
endif()
if(PDFINFO)
  execute_process(COMMAND ${PDFINFO} ${WORK}/pdf/pages.pdf RESULT_VARIABLE rc OUTPUT_VARIABLE info)
  if(NOT rc EQUAL 0 OR NOT info MATCHES "Pages: +${count}\n")
    message(FATAL_ERROR "the PDF should hold ${count} pages: ${info}")
  endif()
endif()

file(WRITE ${WORK}/notes.diz "not a score")
execute_process(COMMAND ${TOOL} ${WORK}/notes.diz ${WORK}/bad RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR EXISTS ${WORK}/bad OR NOT err MATCHES "not a readable score document")
  message(FATAL_ERROR "a file that is not a score (${rc}): ${err}")
endif()
