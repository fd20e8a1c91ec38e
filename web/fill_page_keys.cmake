# The page's key handling from its template, with the window's keys the
# page takes as the window's table gives them:
#   cmake -DRUN="node;tool.js" -DTEMPLATE=page_keys.js.in -DOUT=page_keys.js -P fill_page_keys.cmake
execute_process(COMMAND ${RUN} OUTPUT_VARIABLE PAGE_WINDOW_KEYS RESULT_VARIABLE status
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0 OR PAGE_WINDOW_KEYS STREQUAL "")
  message(FATAL_ERROR "the window's keys for the page: ${RUN} gave \"${PAGE_WINDOW_KEYS}\" (${status})")
endif()
configure_file(${TEMPLATE} ${OUT} @ONLY)
