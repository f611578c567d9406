# Sourced by scripts/test and scripts/test-threads: runs CTest and keeps what every run printed.

# qv_ctest_kept BUILD_DIR ARG... - runs ctest on the build folder with ARGs, the output of every
# failing test printed whole (--output-on-failure). Each run's printout is kept in a file of its
# own, BUILD_DIR/ctest-logs/ctest-TIME.log, beside CTest's record of every test's full output in
# that run (LastTest-TIME.log, which the next run in the folder would overwrite), so a failure
# met once in a long run can still be read after later runs, fuzz output and the next job have
# scrolled it away. BUILD_DIR/ctest.log is a copy of the latest printout. The newest twenty runs
# are kept. Answers CTest's status.
qv_ctest_kept() {
  local build_dir=$1
  shift
  local logs=$build_dir/ctest-logs stamp status=0
  stamp=$(date -u +%Y%m%d-%H%M%S.%N)
  mkdir -p "$logs"
  ctest --test-dir "$build_dir" --output-on-failure "$@" 2>&1 | tee "$logs/ctest-$stamp.log" || status=$?
  cp "$logs/ctest-$stamp.log" "$build_dir/ctest.log"
  if [ -f "$build_dir/Testing/Temporary/LastTest.log" ]; then
    cp "$build_dir/Testing/Temporary/LastTest.log" "$logs/LastTest-$stamp.log"
    # A suite is one CTest test, which passes whatever cases in it skipped: each skipped case
    # is named here, beside the printout, so none passes unseen.
    qv_skipped_cases "$logs/LastTest-$stamp.log" | tee -a "$logs/ctest-$stamp.log" "$build_dir/ctest.log"
  fi
  if [ "$status" != 0 ]; then
    echo "A test failed: this run's output is kept in $logs/ctest-$stamp.log, every test's whole" \
      "output in $logs/LastTest-$stamp.log"
  fi
  # The oldest runs go, two files each.
  ls -1t "$logs"/ctest-*.log 2>/dev/null | tail -n +21 | while read -r old; do
    rm -f "$old" "$logs/LastTest-${old##*/ctest-}"
  done
  return "$status"
}

# qv_skipped_cases LOG - the GoogleTest cases that CTest's full record LOG shows skipped, one
# line each ("Skipped: Suite.Case"), then their count; nothing when none was.
qv_skipped_cases() {
  local skipped
  skipped=$(sed -n 's/^\[  SKIPPED \] \([A-Za-z0-9_/.]*\) (.*/\1/p' "$1" | sort -u)
  [ -n "$skipped" ] || return 0
  printf 'Skipped: %s\n' $skipped
  echo "$(printf '%s\n' $skipped | wc -l) test cases skipped"
}

# qv_first_two_cpus - the first two processors this shell may run on, as taskset's list
# ("0,1"); nothing when taskset is missing or only one processor is allowed.
qv_first_two_cpus() {
  command -v taskset >/dev/null || return 0
  local allowed part lo hi cpus=()
  allowed=$(taskset -cp $$ 2>/dev/null) || return 0
  allowed=${allowed##*: }
  for part in ${allowed//,/ }; do
    lo=${part%-*}
    hi=${part#*-}
    while [ "$lo" -le "$hi" ] && [ ${#cpus[@]} -lt 2 ]; do
      cpus+=("$lo")
      lo=$((lo + 1))
    done
  done
  [ ${#cpus[@]} -eq 2 ] && echo "${cpus[0]},${cpus[1]}"
  return 0
}
