# Sourced by scripts/test and scripts/demo: the Debian 12 packages each needs, and the step that
# installs whichever of them a machine lacks.

# To configure and build the libraries and the programs (the suites are configured even when
# only the programs are built, so GoogleTest belongs here), with the fonts the pixels expect,
# and Xvfb, which the display tests and the demo's run without a screen start. The declaration
# reads the countries' Spanish names from iso-codes when it runs.
qv_build_packages=(
  build-essential cmake ninja-build ccache pkg-config libgtest-dev libgmock-dev iso-codes
  zlib1g-dev libicu-dev libfreetype-dev libfontconfig-dev libfribidi-dev fonts-liberation fonts-dejavu-core
  libpng-dev libjpeg62-turbo-dev libgif-dev libtiff-dev libcairo2-dev libsqlite3-dev libexpat1-dev libxml2-dev libx11-dev libxtst-dev xvfb
)
# What the suite adds: benchmarks (valgrind for the header of callgrind's requests), the clang
# build with libFuzzer, and the real readers that check exported and printed files.
qv_test_packages=(
  libbenchmark-dev valgrind
  poppler-utils clang libclang-rt-14-dev llvm lld
  python3-xlrd python3-html5lib unrtf libreoffice-calc-nogui libreoffice-writer-nogui
)

# qv_install_missing PACKAGE... - installs (apt, through sudo when not root) the packages that are
# not installed yet; does nothing when all are.
qv_install_missing() {
  local missing=() p sudo_cmd=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
