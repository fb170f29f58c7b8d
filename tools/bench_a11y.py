# Accessibility requests while the panel collects, for tools/bench.sh (run inside its
# table's Python, which gives info and upper): the program on the simulated board under
# the bench's X server, on a private session and accessibility bus of its own, and a
# screen-reader client sending bursts of requests at random moments of the pass. A
# request's wait, median and maximum, is shown beside the measured pass period; the
# median is held to half the period.
import os, shutil, subprocess

# Bursts a run (the longer pass at 16 bits takes fewer) and requests a burst.
A11Y_PER_BURST = 8
A11Y_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

def a11y_wait(program, client, env_x, resolution, bursts):
    # One run: the client's figures as a dict, or the reason there are none.
    session = """
"$1" --launch-immediately &
launcher=$!
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$2" --simulate --chip LXQ6540 >/dev/null 2>&1 &
program=$!
"$3" "$4" "$5" "$6"
status=$?
kill "$program" 2>/dev/null
wait "$program" 2>/dev/null
kill "$launcher" 2>/dev/null
exit $status
"""
    env = {k: v for k, v in env_x.items() if k not in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS")}
    env["XDG_CONFIG_HOME"] = env.get("XDG_CONFIG_HOME", "/tmp")
    try:
        out = subprocess.run(["dbus-run-session", "--", "bash", "-c", session, "a11y", A11Y_LAUNCHER, program, client,
                              resolution, str(bursts), str(A11Y_PER_BURST)],
                             env=env, capture_output=True, text=True, timeout=180)
    except subprocess.TimeoutExpired:
        return "the client did not finish"
    values = dict(line.split() for line in out.stdout.splitlines() if len(line.split()) == 2)
    if out.returncode != 0 or "wait_median_ms" not in values:
        return (out.stderr.strip().splitlines() or ["the client failed"])[-1]
    return {k: float(v) for k, v in values.items()}

def a11y_wait_rows(program, client, env_x):
    missing = [tool for tool in ("dbus-run-session",) if shutil.which(tool) is None]
    if not os.access(A11Y_LAUNCHER, os.X_OK):
        missing.append(A11Y_LAUNCHER)
    if not os.access(client, os.X_OK):
        missing.append(client)
    if missing:
        print("accessibility request rows skipped: %s missing (tools/setup.sh bench installs them)" % ", ".join(missing))
        return
    for tag, resolution, bursts in (("default interval", "-", 300), ("16 bits", "16", 80)):
        r = a11y_wait(program, client, env_x, resolution, bursts)
        if not isinstance(r, str) and r.get("period_ms", 0) <= 0:
            r = "no pass period was read"
        if isinstance(r, str):
            print("accessibility request rows at %s skipped: %s" % (tag, r))
            continue
        label = "X: a11y requests, %s, bursts of %d" % (tag, A11Y_PER_BURST)
        info(label + ": wait before Start (median)", r["idle_wait_median_ms"], "ms")
        info(label + ": pass period (median)", r["period_ms"], "ms")
        info(label + ": wait while collecting (max)", r["wait_max_ms"], "ms")
        upper(label + ": wait while collecting (median)", r["wait_median_ms"], "ms", r["period_ms"] / 2)
