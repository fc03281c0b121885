# The monkey's input follows from its seed alone: the same seed plans the same input, another
# seed other input, and every plan visits each menu screen and several levels.
# -DMONKEY=path
foreach(run a:7 b:7 c:8)
  string(REPLACE ":" ";" run "${run}")
  list(GET run 0 name)
  list(GET run 1 seed)
  execute_process(COMMAND ${MONKEY} --print-plan --seconds 40 --seed ${seed}
                  OUTPUT_VARIABLE plan_${name} RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "the monkey could not plan (exit ${code})")
  endif()
endforeach()
if(NOT plan_a STREQUAL plan_b)
  message(FATAL_ERROR "seed 7 planned two different inputs")
endif()
if(plan_a STREQUAL plan_c)
  message(FATAL_ERROR "seeds 7 and 8 planned the same input")
endif()
foreach(session Consent SplashScreen MainMenu LevelSelection PlayerSelection
        "GamePlay level 1" "GamePlay level 4" "GamePlay level 6")
  string(FIND "${plan_c}" "session ${session}," at)
  if(at LESS 0)
    message(FATAL_ERROR "no session in ${session}:\n${plan_c}")
  endif()
endforeach()
