# Shared by the cmake -P scripts that build an outside program against the
# library (tests/embed, tests/install).

# A fresh scratch folder under the temporary directory, in ${work}.
function(sitepos_scratch_folder name)
    if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
        set(tmp "$ENV{TMPDIR}")
    else()
        set(tmp /tmp)
    endif()
    string(RANDOM LENGTH 10 suffix)
    set(dir "${tmp}/sitepos_${name}_${suffix}")
    file(REMOVE_RECURSE "${dir}")
    file(MAKE_DIRECTORY "${dir}/app")
    set(work "${dir}" PARENT_SCOPE)
endfunction()

# Runs a command; on failure stops with its output and keeps ${work}. The
# output is left in step_stdout and, with the errors, in step_output.
function(step what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${what} failed (${rc}); the consumer is kept in ${work}\n${out}\n${err}")
    endif()
    set(step_stdout "${out}" PARENT_SCOPE)
    set(step_output "${out}${err}" PARENT_SCOPE)
endfunction()
