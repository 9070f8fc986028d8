# Runs `quivractl udev-rule --config CONFIG` and writes its output to OUTPUT, only when it
# succeeded (a failed run leaves no half-made rule behind and fails the build).
#   cmake -DQUIVRACTL=... -DCONFIG=... -DOUTPUT=... -P WriteUdevRule.cmake
execute_process(COMMAND ${QUIVRACTL} udev-rule --config ${CONFIG}
                OUTPUT_VARIABLE rule ERROR_VARIABLE error RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "quivractl udev-rule failed (${status}): ${error}")
endif()
file(WRITE ${OUTPUT}.tmp "${rule}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
