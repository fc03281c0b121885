# Installs the built tree to a fresh prefix and runs the installed program from "/", with no
# hint where its content is: it must find it beside itself.
# -DBUILD=dir -DPREFIX=dir
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "install failed (${code}): ${err}")
endif()
foreach(file bin/robotruck share/robotruck/build.json share/robotruck/scenes/GamePlay.json
             share/man/man6/robotruck.6 share/applications/robotruck.desktop
             share/icons/hicolor/scalable/apps/robotruck.svg)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "the installation lacks ${file}")
  endif()
endforeach()

unset(ENV{ROBOTRUCK_CONTENT})
set(program "${PREFIX}/bin/robotruck")
execute_process(COMMAND "${program}" --version WORKING_DIRECTORY / RESULT_VARIABLE code
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT code EQUAL 0 OR NOT out MATCHES "content: ${PREFIX}/share/robotruck\n")
  message(FATAL_ERROR "the installed program does not use its installed content (${code})")
endif()

file(REMOVE_RECURSE "${PREFIX}/data")
execute_process(COMMAND "${program}" --headless
                        --scenario "${PREFIX}/share/robotruck/demo/play.json"
                        --data-dir "${PREFIX}/data"
                WORKING_DIRECTORY / RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the installed program failed with exit code ${code}")
endif()
foreach(text "New Game Creation Successful --> ${PREFIX}/data/SavedGame.json"
             "summary: level 1, character 0: won" "summary: level 2, character 0: lost")
  string(FIND "${out}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "output lacks: ${text}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
