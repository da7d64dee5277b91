# Sourced by the scripts that run programs on an X server of their own.
#
# start_x_session WORK [WIDTHxHEIGHT]: starts Xvfb (1280x800 unless told) on a
# free display and openbox on it, with the logs and openbox's private
# configuration in WORK. Sets display (":N"), xvfb_pid and wm_pid, which the
# caller's clean-up stops. Every wait is bounded; on failure it says what it
# waited for and returns 1.
start_x_session() {
    local work=$1 size=${2:-1280x800} i
    # Xvfb takes the first free display itself and writes its number, then a
    # newline, once it accepts connections. -noreset: otherwise it may reset
    # right after start-up and drop the first client connecting then.
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${size}x24" \
        3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for ((i = 0; i < 200; i++)); do
        [[ -s $work/display && $(tail -c 1 "$work/display" | wc -l) -eq 1 ]] && break
        sleep 0.05
    done
    if ((i == 200)); then
        echo "x-session: Xvfb reported no display within 10 s" >&2
        return 1
    fi
    display=:$(head -n 1 "$work/display")
    # Programs start only once openbox has run its start-up command, which it
    # does after its own start-up, just before its event loop. It announces
    # itself on the root window earlier: a window mapped in between can have
    # its map request read into openbox's own queue, where the event loop does
    # not look until a later event arrives, and stay unmapped (openbox 3.6.1).
    local ready=$work/openbox-ready command
    printf -v command 'touch %q' "$ready"
    DISPLAY=$display XDG_CONFIG_HOME=$work/openbox-config XDG_CACHE_HOME=$work/openbox-cache \
        openbox --sm-disable --startup "$command" >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    for ((i = 0; i < 200; i++)); do
        [[ -e $ready ]] && return 0
        kill -0 "$wm_pid" 2>/dev/null || break
        sleep 0.05
    done
    echo "x-session: openbox did not start on $display within 10 s:" >&2
    tail -n 20 "$work/openbox.log" >&2
    return 1
}
