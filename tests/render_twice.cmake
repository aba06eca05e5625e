# Renders the built-in scenario twice into two folders and fails unless every
# picture has the same bytes both times: the same pixels must never show in
# git as a changed file.
foreach(run first second)
  file(REMOVE_RECURSE ${OUTPUT}/${run})
  execute_process(COMMAND ${RUNNER} ${BENCH} render --module ${MODULE} --output ${OUTPUT}/${run}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "render failed (${result}):\n${errors}")
  endif()
endforeach()
file(GLOB pictures RELATIVE ${OUTPUT}/first ${OUTPUT}/first/*.png)
list(LENGTH pictures count)
if(count LESS 9)
  message(FATAL_ERROR "render wrote ${count} pictures, not the nine of the stack")
endif()
foreach(picture ${pictures})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT}/first/${picture} ${OUTPUT}/second/${picture}
                  RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "${picture} has other bytes the second time")
  endif()
endforeach()
message(STATUS "${count} pictures, the same bytes twice")
