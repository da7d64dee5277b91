#!/usr/bin/env bash
# Installs the browser tests' npm packages (exactly those of the lock file) into
# DEST: npm-ci.sh SOURCE_DIR DEST. Skipped when DEST already has this lock file's
# packages. No browser is downloaded: the tests use Debian's Chromium.
# When npm cannot install them (no network, a proxy's certificate, a registry
# that refuses), it says so in its last lines, with what to do instead: the
# browser tests cannot run without these packages.
set -uo pipefail
src=$1 dest=$2
mkdir -p "$dest" || exit 1
# Absolute: the install runs inside DEST, and its log is written there.
dest=$(cd "$dest" && pwd) || exit 1
if [[ -f $dest/package-lock.json ]] && cmp -s "$src/package-lock.json" "$dest/package-lock.json" &&
    [[ -d $dest/node_modules/puppeteer-core ]]; then
    echo "npm-ci: packages of the lock file already installed in $dest"
    exit 0
fi
if ! command -v npm >/dev/null; then
    echo "npm-ci: npm is not installed (scripts/setup installs it: Debian's package npm)" >&2
    exit 1
fi
cp "$src/package.json" "$src/package-lock.json" "$dest/" || exit 1
cd "$dest" || exit 1
export PUPPETEER_SKIP_DOWNLOAD=1 npm_config_cache=$dest/.npm-cache
log=$dest/npm-ci.log
timeout 240 npm ci --ignore-scripts --no-audit --no-fund --loglevel=error >"$log" 2>&1
status=$?
cat "$log"
if ((status == 0)); then
    echo "npm-ci: installed $(ls node_modules | wc -l) packages in $dest"
    exit 0
fi

registry=$(npm config get registry 2>/dev/null)
{
    echo
    if ((status == 124)); then
        echo "npm-ci: npm ci did not finish within 240 s (registry ${registry:-unknown})."
    else
        echo "npm-ci: npm ci failed with exit code $status (registry ${registry:-unknown})."
    fi
    if grep -qE 'CERT|certificate|SSL|TLS' "$log"; then
        echo "npm-ci: the registry's certificate was not accepted (a proxy or a private CA?)."
        echo "  Give npm the CA certificate that signs it, then run the tests again:"
        echo "    npm_config_cafile=/path/to/ca.pem ctest --test-dir BUILD -L web"
        echo "  (or once: npm config set cafile /path/to/ca.pem)."
    elif grep -qE 'ENOTFOUND|EAI_AGAIN|ECONNREFUSED|ECONNRESET|ETIMEDOUT|ENETUNREACH|network' "$log" ||
        ((status == 124)); then
        echo "npm-ci: the registry could not be reached (no network, or a proxy is needed)."
        echo "  Through a proxy: npm_config_https_proxy=http://HOST:PORT; another registry"
        echo "  (a mirror): npm_config_registry=URL; then run the tests again."
    fi
    echo "npm-ci: without the network, copy the packages of a machine that has them: its"
    echo "  BUILD/tests/web/node folder (node_modules and package-lock.json of this same"
    echo "  lock file) to $dest; this step then finds them installed."
    echo "npm-ci: until then the browser tests cannot run (ctest lists them as Not Run)."
} >&2
exit 1
