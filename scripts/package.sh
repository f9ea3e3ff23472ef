#!/usr/bin/env bash
# Builds the Debian package, build-package/verodero_<version>_<arch>.deb, to install with
# `apt install ./build-package/verodero_*.deb`. Installs the Debian packages that are missing first (run
# as root on Debian 12).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
make package
ls build-package/verodero_*.deb
