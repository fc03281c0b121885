# Runs a command and checks its exit code and that its standard output holds every expected
# text (CTest's own pass expressions would ignore the exit code and accept any one match).
# -DCOMMAND=a;b;c -DEXPECT_CODE=0|nonzero -DEXPECT=text1;text2
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(EXPECT_CODE STREQUAL "nonzero")
  if(code EQUAL 0)
    message(FATAL_ERROR "expected a failure, got exit code 0")
  endif()
elseif(NOT code EQUAL EXPECT_CODE)
  message(FATAL_ERROR "expected exit code ${EXPECT_CODE}, got ${code}")
endif()
foreach(text IN LISTS EXPECT)
  string(FIND "${out}${err}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "output lacks: ${text}")
  endif()
endforeach()
