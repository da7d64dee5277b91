#!/usr/bin/env bash
# Installs the browser tests' npm packages (exactly those of the lock file) into
# DEST: npm-ci.sh SOURCE_DIR DEST. Skipped when DEST already has this lock file's
# packages. No browser is downloaded: the tests use Debian's Chromium.
set -euo pipefail
src=$1 dest=$2
mkdir -p "$dest"
if [[ -f $dest/package-lock.json ]] && cmp -s "$src/package-lock.json" "$dest/package-lock.json" &&
    [[ -d $dest/node_modules/puppeteer-core ]]; then
    echo "npm-ci: packages of the lock file already installed in $dest"
    exit 0
fi
cp "$src/package.json" "$src/package-lock.json" "$dest/"
cd "$dest"
export PUPPETEER_SKIP_DOWNLOAD=1 npm_config_cache=$dest/.npm-cache
timeout 240 npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
echo "npm-ci: installed $(ls node_modules | wc -l) packages in $dest"
