# Sourced by scripts/demo and scripts/bench: the configuration of the program as a user gets it,
# so that the benchmark times the sorts of the very build the demo runs.

# qv_demo_configure BUILD_DIR OPT [CMAKE_ARG...] - Release with the machine's default compiler at
# the optimisation level OPT, without debug information or sanitizers, the libraries in unity
# batches of 16.
qv_demo_configure() {
  local dir=$1 opt=$2
  shift 2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="$opt -g0 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="$opt -g0 -DNDEBUG" \
    -DQV_SANITIZE=OFF -DQV_FUZZ=OFF -DQV_UNITY_BUILD=ON -DQV_UNITY_BATCH_SIZE=16 "$@" >/dev/null
}
