# cmake -DSED=... -DSCRIPT=module-copy.sed -DINPUT=... -DOUTPUT=... -P make-module-copy.cmake
# One module of the GNOME Shell 45+ copy of the extension, made from the
# module that GNOME Shell 43-44 load; a legacy import left in it fails.
execute_process(COMMAND ${SED} -E -f ${SCRIPT} ${INPUT} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "sed failed on ${INPUT}")
endif()
file(READ ${OUTPUT} text)
string(FIND "${text}" "imports." left)
if(NOT left EQUAL -1)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "${INPUT}: an import that module-copy.sed does not turn into an ES import is left in the 45+ copy")
endif()
