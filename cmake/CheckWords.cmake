# Runs lupdate over a copy of the plural catalogue and fails when it would
# change: a `%n` text missing from the catalogue shows "1 item(s)".
# -DLUPDATE -DPROJECT_IN -DPROJECT_JSON -DGENERATOR -DCATALOGUE -DCOPY
execute_process(COMMAND "${CMAKE_COMMAND}" -DIN_FILE=${PROJECT_IN} -DOUT_FILE=${PROJECT_JSON} -P "${GENERATOR}"
                RESULT_VARIABLE generated)
if(NOT generated EQUAL 0)
  message(FATAL_ERROR "could not write the lupdate project")
endif()
configure_file("${CATALOGUE}" "${COPY}" COPYONLY)
execute_process(COMMAND "${LUPDATE}" -project "${PROJECT_JSON}" -pluralonly -locations none -no-obsolete -tr-function-alias
                        QT_TRANSLATE_NOOP+=BM_TR_NOOP,QT_TRANSLATE_N_NOOP+=BM_TR_N_NOOP -silent -ts
                        "${COPY}" RESULT_VARIABLE updated)
if(NOT updated EQUAL 0)
  message(FATAL_ERROR "lupdate failed")
endif()
file(READ "${CATALOGUE}" kept)
file(READ "${COPY}" current)
if(NOT kept STREQUAL current)
  message(FATAL_ERROR "The plural catalogue is out of date: build the update_translations target, then write the "
                      "two English forms of each new entry in ${CATALOGUE} (drop type=\"unfinished\").")
endif()

