# One fuzzer's smoke run: a fresh work folder (new inputs land there, never
# in the seed corpus), a fixed seed, RUNS inputs. A crash, a leak, a
# sanitizer report or a time-out fails it; the input that did it is kept in
# the work folder.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
set(options -runs=${RUNS} -seed=1 -max_len=${MAX_LEN} -timeout=20 -rss_limit_mb=2048
            -print_final_stats=1 -artifact_prefix=${WORK}/ ${OPTIONS})
if(EXISTS ${DICT})
  list(APPEND options -dict=${DICT})
endif()
if(SYMBOLIZER)
  set(ENV{ASAN_SYMBOLIZER_PATH} ${SYMBOLIZER})
endif()
execute_process(
  COMMAND ${FUZZER} ${options} ${WORK}/corpus ${SEEDS}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${result}); what it found is in ${WORK}")
endif()
