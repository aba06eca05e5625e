# Writes the gauge reference afresh and fails unless it equals the committed
# docs/gauges.md, naming the command that regenerates it.
execute_process(COMMAND ${RUNNER} ${BENCH} describe --module ${MODULE} --output ${OUTPUT}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "avstack-bench describe failed (${result})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${COMMITTED} ${OUTPUT} RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "docs/gauges.md is not what the module gives now (fresh: ${OUTPUT}); regenerate it with\n"
                      "  build/native/avstack-bench describe --output docs/gauges.md\n"
                      "and commit it")
endif()
message(STATUS "docs/gauges.md is up to date")
