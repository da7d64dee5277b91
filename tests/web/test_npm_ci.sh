#!/usr/bin/env bash
# npm-ci.sh when npm cannot install the packages: it fails, and says why and
# what to do, for a registry that refuses connections and for one whose
# certificate npm does not accept (a local server with a self-signed one).
# Exits 77 (skipped) without npm, openssl or python3. npm tries each request once
# here (npm_config_fetch_retries=0): its retries would only add a minute.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
for tool in npm openssl python3; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-npm-ci-test.XXXXXX") || exit 1
server=
trap '[[ -n $server ]] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT

# An HTTPS server with a self-signed certificate on a free port (written to a file).
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" \
    -days 1 -subj /CN=localhost >/dev/null 2>&1 || { echo "openssl failed"; exit 1; }
timeout 120 python3 - "$work" <<'PY' &
import http.server, os, ssl, sys
work = sys.argv[1]
s = http.server.HTTPServer(("127.0.0.1", 0), http.server.BaseHTTPRequestHandler)
c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
c.load_cert_chain(os.path.join(work, "cert.pem"), os.path.join(work, "key.pem"))
s.socket = c.wrap_socket(s.socket, server_side=True)
with open(os.path.join(work, "port.tmp"), "w") as f:
    f.write(str(s.server_address[1]))
os.rename(os.path.join(work, "port.tmp"), os.path.join(work, "port"))
s.serve_forever()
PY
server=$!
for ((i = 0; i < 200; i++)); do [[ -s $work/port ]] && break; sleep 0.05; done
[[ -s $work/port ]] || { echo "the HTTPS server did not start within 10 s"; exit 1; }

failures=0
# case NAME REGISTRY PATTERN...: npm-ci.sh must fail and print every PATTERN.
case_() {
    local name=$1 registry=$2 status pattern ok=1
    shift 2
    rm -rf "$work/dest"
    # DEST relative to the current folder, as scripts/test gives it.
    (cd "$work" && npm_config_registry=$registry npm_config_fetch_retries=0 timeout 120 \
        bash "$here/npm-ci.sh" "$here" dest) >"$work/out" 2>&1
    status=$?
    ((status == 1)) || ok=0
    for pattern in "$@"; do grep -qF -- "$pattern" "$work/out" || ok=0; done
    ! grep -qF "No such file" "$work/out" || ok=0
    if ((ok)); then
        echo "ok: $name"
    else
        echo "FAILED: $name (exit code $status; wanted 1 and: $*):"
        sed 's/^/  | /' "$work/out"
        failures=$((failures + 1))
    fi
}
case_ "a registry that refuses connections" "https://127.0.0.1:1/" \
    "could not be reached" "npm_config_registry=URL" "copy the packages"
case_ "a certificate npm does not accept" "https://127.0.0.1:$(cat "$work/port")/" \
    "certificate was not accepted" "npm_config_cafile=" "copy the packages"
((failures == 0))
