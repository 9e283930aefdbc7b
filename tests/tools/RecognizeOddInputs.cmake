# The recognize tool on inputs a hostile or careless user gives it:
# - a link planted by another user in a shared sticky folder (/tmp) where the document would go: the document
#   takes the next free name and nothing is made where the link points. The link belongs to another user only
#   when the test may give it one (as root); otherwise that case is skipped with a message.
# - a TIFF of 1000 small pages with a damaged third page: the pages are counted without decoding them, and the
#   run ends with an error and no document.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/victim)
get_filename_component(name ${PAGE} NAME_WE)

execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(uid STREQUAL "0")
  file(MAKE_DIRECTORY ${WORK}/shared)
  file(COPY ${PAGE} DESTINATION ${WORK}/shared)
  file(CREATE_LINK ${WORK}/victim/planted.diz ${WORK}/shared/${name}.diz SYMBOLIC)
  # A folder like /tmp that another user owns, and a link in it that a third user planted.
  execute_process(COMMAND chown -h 65533:65533 ${WORK}/shared/${name}.diz RESULT_VARIABLE rc1)
  execute_process(COMMAND chown 65534 ${WORK}/shared RESULT_VARIABLE rc2)
  execute_process(COMMAND chmod 1777 ${WORK}/shared RESULT_VARIABLE rc3)
  if(NOT rc1 EQUAL 0 OR NOT rc2 EQUAL 0 OR NOT rc3 EQUAL 0)
    message(FATAL_ERROR "could not set up the shared folder (${rc1} ${rc2} ${rc3})")
  endif()
  execute_process(COMMAND ${TOOL} ${WORK}/shared/${name}.tif RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/shared/${name}-2.diz OR EXISTS ${WORK}/victim/planted.diz)
    message(FATAL_ERROR "a planted link (${rc}): ${out} ${err}")
  endif()
  if(NOT IS_SYMLINK ${WORK}/shared/${name}.diz)
    message(FATAL_ERROR "the planted link was replaced")
  endif()
else()
  message(STATUS "skipped: a link of another user in a shared folder needs root to plant it")
endif()

execute_process(COMMAND ${PYTHON} ${MAKE_PAGES} ${WORK}/many.tif 1000 3 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "could not write the 1000-page file")
endif()
execute_process(COMMAND ${TOOL} ${WORK}/many.tif RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR EXISTS ${WORK}/many.diz OR NOT err MATCHES "nothing written")
  message(FATAL_ERROR "a 1000-page file with a damaged page (${rc}): ${out} ${err}")
endif()

# A PDF: its pages are rendered into the user's cache folder and recognised like a TIFF's.
file(COPY ${PDF} DESTINATION ${WORK})
get_filename_component(pdfName ${PDF} NAME_WE)
execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_CACHE_HOME=${WORK}/cache ${TOOL} ${WORK}/${pdfName}.pdf
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/${pdfName}.diz OR NOT out MATCHES "pages 3,")
  message(FATAL_ERROR "a PDF (${rc}): ${out} ${err}")
endif()
