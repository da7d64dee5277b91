# Sourced by scripts/windows-deps and scripts/windows-toolchain: Debian source
# packages through a private apt configuration under $apt (a sources list with
# deb-src lines for the archives the system's own apt sources name, and private
# lists and caches), unpacked into $srcdir. The caller sets apt, srcdir and a
# log function; apt_update must run once before versions or fetch.
#   apt_update            writes the sources list and updates the private lists
#   versions PACKAGE      the versions of a source package, newest first
#   fetch PACKAGE         unpacks the newest version that can be downloaded (or
#                         is already unpacked) and prints "VERSION DIRECTORY"

mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d"
: >"$apt/status"
apt_opts=(
    -o "Dir::Etc::SourceList=$apt/sources.list"
    -o "Dir::Etc::SourceParts=$apt/sources.list.d"
    -o "Dir::State::Lists=$apt/lists"
    -o "Dir::State::status=$apt/status"
    -o "Dir::Cache=$apt/cache"
    -o "APT::Sandbox::User=$(id -un)"
    -o "Acquire::Retries=3"
    -o "Acquire::http::Timeout=60"
)

# deb-src lines for every enabled "deb" entry of the system's sources, one-line
# (sources.list, *.list) and deb822 (*.sources) forms alike.
write_sources() {
    local f
    {
        echo "# Written by scripts/debian-sources.sh from the system's apt sources."
        for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
            [[ -f $f ]] || continue
            sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f"
        done
        for f in /etc/apt/sources.list.d/*.sources; do
            [[ -f $f ]] || continue
            awk '
                function flush() {
                    if (types ~ /(^|[ \t])deb([ \t]|$)/ && enabled != "no" && uris != "") {
                        n = split(uris, u, /[ \t]+/); m = split(suites, s, /[ \t]+/)
                        opt = (signed != "" && signed !~ /BEGIN/) ? "[signed-by=" signed "] " : ""
                        for (i = 1; i <= n; i++) for (j = 1; j <= m; j++)
                            if (u[i] != "" && s[j] != "")
                                print "deb-src " opt u[i] " " s[j] " " comps
                    }
                    types = uris = suites = comps = signed = enabled = ""; key = ""
                }
                /^[ \t]*#/ { next }
                /^[ \t]*$/ { flush(); next }
                /^[ \t]/ { next }      # continuation lines (an embedded key)
                {
                    key = tolower($1); sub(/:$/, "", key)
                    val = $0; sub(/^[^:]*:[ \t]*/, "", val); sub(/[ \t]+$/, "", val)
                    if (key == "types") types = val
                    else if (key == "uris") uris = val
                    else if (key == "suites") suites = val
                    else if (key == "components") comps = val
                    else if (key == "signed-by") signed = val
                    else if (key == "enabled") enabled = tolower(val)
                }
                END { flush() }' "$f"
        done
    } >"$apt/sources.list.new"
    mv "$apt/sources.list.new" "$apt/sources.list"
}

apt_update() {
    write_sources
    if ! grep -q '^deb-src' "$apt/sources.list"; then
        log "the system's apt sources name no archive ($apt/sources.list is empty)"
        return 1
    fi
    # A failed update (no network, one archive without sources) keeps what the lists
    # already hold; whether that is enough shows when a package is looked up.
    if ! timeout 600 apt-get "${apt_opts[@]}" -qq update >"$apt/update.log" 2>&1; then
        log "apt-get update reported problems (see $apt/update.log); going on with the lists present"
    fi
}

# Versions of a source package, newest first.
versions() {
    apt-cache "${apt_opts[@]}" showsrc "$1" 2>/dev/null |
        awk -v p="$1" '/^Package:/ { pkg = $2 } /^Version:/ && pkg == p { print $2 }' |
        sort -u | sort -r -V
}

# fetch PACKAGE: unpacks the newest version that can be downloaded (or is already
# unpacked) into DIR/src and prints "VERSION DIRECTORY". An archive may list a
# version that its pool no longer or not yet has: the next one is tried.
fetch() {
    local pkg=$1 ver safe dest tmp
    local -a vers
    mapfile -t vers < <(versions "$pkg")
    if ((${#vers[@]} == 0)); then
        log "no source package $pkg in $apt/sources.list (see $apt/update.log)"
        return 1
    fi
    for ver in "${vers[@]}"; do
        safe=${ver//[^A-Za-z0-9.+-]/_}
        dest=$srcdir/${pkg}_$safe
        if [[ -f $dest/.unpacked ]]; then
            echo "$ver $dest"
            return 0
        fi
        tmp=$srcdir/.fetch-$pkg
        rm -rf "$tmp" "$dest"
        mkdir -p "$tmp"
        log "fetching $pkg $ver"
        if (cd "$tmp" && timeout 600 apt-get "${apt_opts[@]}" -qq source --download-only "$pkg=$ver") \
            >"$tmp.log" 2>&1; then
            if (cd "$tmp" && dpkg-source -x ./*.dsc unpacked) >>"$tmp.log" 2>&1; then
                mv "$tmp/unpacked" "$dest"
                touch "$dest/.unpacked"
                rm -rf "$tmp" "$tmp.log"
                echo "$ver $dest"
                return 0
            fi
            log "unpacking $pkg $ver failed:"
            tail -n 5 "$tmp.log" >&2
        else
            log "$pkg $ver could not be downloaded: $(grep -m1 -E '^(E|W):' "$tmp.log" || true)"
        fi
        rm -rf "$tmp"
    done
    log "no version of $pkg could be fetched"
    return 1
}
