# Runs a bench command that must be refused: fails unless it exits with
# status 2 (not a crash, not success) and its standard error holds MESSAGE.
# ARGUMENTS is the command's arguments as a ;-list.
execute_process(COMMAND ${RUNNER} ${BENCH} ${ARGUMENTS} RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
if(NOT result STREQUAL "2")
  message(FATAL_ERROR "expected exit status 2, got \"${result}\"; standard error:\n${errors}")
endif()
string(FIND "${errors}" "${MESSAGE}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "standard error does not say\n  ${MESSAGE}\nit says:\n${errors}")
endif()
message(STATUS "refused: ${MESSAGE}")
