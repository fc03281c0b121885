# Runs a recorded run twice from an empty data directory and checks that the second run's log
# is the first one's, line for line: headless runs are deterministic.
# -DCOMMAND=a;b;c -DDATA=dir (the data directory the command uses)
foreach(run first second)
  file(REMOVE_RECURSE "${DATA}")
  execute_process(COMMAND ${COMMAND} RESULT_VARIABLE code OUTPUT_VARIABLE out_${run}
                  ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${run} run failed with exit code ${code}: ${out_${run}}${err}")
  endif()
endforeach()
if(NOT out_first STREQUAL out_second)
  message("first run:\n${out_first}\nsecond run:\n${out_second}")
  message(FATAL_ERROR "the replay's log differs from the recorded run's")
endif()
string(LENGTH "${out_first}" length)
if(length EQUAL 0)
  message(FATAL_ERROR "the run printed no log")
endif()
