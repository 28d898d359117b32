# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DPROGRAM=lumora-admin -DOUTPUT=file -P WriteCompletion.cmake
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND ${PROGRAM} completion bash OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "${PROGRAM} completion bash failed: ${result}")
endif()
