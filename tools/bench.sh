#!/usr/bin/env bash
# Builds the release tree, runs the benchmark program and the start-up probe, and
# prints one table of every figure with its target and the ratio (figure / target for
# an upper bound, target / figure for a lower one: above 1 misses). Exits non-zero when
# a figure misses its target. Not part of CI: its machines are noisy.
# Extra arguments go to the benchmark program (a --benchmark_filter leaves the figures
# it skips marked "not run", which counts as a miss).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh bench
cmake --preset release >/dev/null
cmake --build --preset release --target corvane_bench corvane_startup_probe corvane_loop_reference corvane-als >/dev/null
# The screen-reader client of the accessibility rows (not built where Qt has no D-Bus module).
cmake --build --preset release --target corvane_a11y_wait_client >/dev/null 2>&1 || true
json=$(mktemp)
trap 'rm -f "$json"' EXIT
# The form's pass at 100 000 rows runs under the X server only (below).
filter=()
case " $* " in *" --benchmark_filter="*) ;; *) filter=(--benchmark_filter=-BM_FormRunAllSteps/100000) ;; esac
QT_QPA_PLATFORM=offscreen build/release/corvane_bench --benchmark_format=json --benchmark_out="$json" \
  --benchmark_out_format=json "${filter[@]}" "$@" >/dev/null
exec python3 - "$json" build/release/corvane_startup_probe build/release/corvane_bench build/release/corvane_loop_reference <<'PY'
import atexit, json, os, statistics, subprocess, sys, time

with open(sys.argv[1]) as f:
    runs = json.load(f)["benchmarks"]

def plain(name):
    # The name without the iteration and repetition settings Google Benchmark adds.
    return "/".join(part for part in name.split("/") if not part.startswith(("iterations:", "repeats:")))

def find(name):
    # A repeated benchmark reports its median aggregate; a single run reports itself.
    for r in runs:
        if plain(r.get("run_name", "")) == name and r.get("aggregate_name") == "median":
            return r
    for r in runs:
        if plain(r.get("run_name", r.get("name", ""))) == name and r.get("run_type", "iteration") == "iteration":
            return r
    return None

def ms(r):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[r.get("time_unit", "ns")]
    return r["real_time"] * scale

rows = []  # (figure, value, unit, target text, ratio); no ratio: shown, no target

def info(figure, value, unit):
    rows.append((figure, value, unit, "-", None))

def upper(figure, value, unit, limit):
    rows.append((figure, value, unit, "<= %g" % limit, None if value is None else value / limit))

def lower(figure, value, unit, limit):
    rows.append((figure, value, unit, ">= %g" % limit, None if value is None else (limit / value if value > 0 else float("inf"))))

def time_of(name):
    r = find(name)
    return None if r is None else ms(r)

def counter(name, key):
    r = find(name)
    return None if r is None or key not in r else float(r[key])

for variant in ("BM_ScrollTraceFullChart", "BM_ScrollTraceFullChartWithRepaint"):
    upper("chart update %s" % variant[len("BM_ScrollTrace"):], time_of(variant), "ms", 0.1)
# The worst case, a trace swinging over the whole height at every column: shown.
info("chart update FullSwingWithRepaint", time_of("BM_ScrollTraceFullSwingWithRepaint"), "ms")
# The panel's frames are timed on the fake clock, so "shown" counts its painting.
upper("pass work, panel hidden (median)", time_of("BM_CollectionPassWork/0/manual_time"), "ms", 0.2)
# Every pass counts, painted or not: the mean carries the frames' painting.
shown_work = "BM_CollectionPassWork/1/manual_time"
def us_as_ms(value):
    return None if value is None else value / 1000
upper("pass work with painting, panel shown (mean)", us_as_ms(counter(shown_work, "mean_us")), "ms", 0.15)
info("pass work with painting, panel shown (median)", us_as_ms(counter(shown_work, "median_us")), "ms")
info("pass work with painting, panel shown (p99)", us_as_ms(counter(shown_work, "p99_us")), "ms")
info("pass work with painting: passes / frames painted", None if counter(shown_work, "frames_painted") is None else
     "%d / %d" % (counter(shown_work, "passes"), counter(shown_work, "frames_painted")), "")
loop = "BM_CollectionRealLoop/1/manual_time"
median, predicted = counter(loop, "period_median_ms"), counter(loop, "predicted_ms")
p99 = counter(loop, "period_p99_ms")
upper("paced loop: median period off its prediction", None if median is None or predicted is None else abs(median - predicted), "ms", 1.0)
upper("paced loop: p99 over the median", None if median is None or p99 is None else p99 - median, "ms", 1.5)
# Absolute CPU figures depend on the machine; their targets are the ratios to the reference below.
info("paced loop: CPU, panel shown (median of 3)", counter(loop, "cpu_percent"), "%")
info("paced loop: CPU, panel hidden (median of 3)", counter("BM_CollectionRealLoop/0/manual_time", "cpu_percent"), "%")
info("paced loop: sleeps per pass", counter(loop, "sleeps_per_pass"), "")
info("this machine: CPU of one 1 ms sleep", counter(loop, "sleep_cost_us"), "us")
sleeps_cpu = counter(loop, "cpu_in_sleeps_percent")
info("paced loop: CPU spent inside its sleeps", sleeps_cpu, "%")
cpu = counter(loop, "cpu_percent")
info("paced loop: CPU outside its sleeps, panel shown", None if cpu is None or sleeps_cpu is None else cpu - sleeps_cpu, "%")
upper("pass work, sample log on over off (median)", counter("BM_PassWorkWithSampleLog/manual_time", "on_over_off"), "", 1.05)
lower("sample log writer", counter("BM_SampleLogWriterRows/manual_time", "rows_per_s"), "rows/s", 200000)
upper("8 h fake-clock run at 8 ms: memory growth", counter("BM_EightHourRunMemory/manual_time", "growth_mb"), "MB", 1.0)
info("8 h fake-clock run: rows dropped", counter("BM_EightHourRunMemory/manual_time", "rows_dropped"), "")
upper("script load, 1000 lines", time_of("BM_LoadScript1000Lines"), "ms", 20.0)
info("script load, 10 MB", time_of("BM_LoadScript10MB"), "ms")
upper("script load, 10 MB: memory kept / file size", counter("BM_LoadScript10MB", "kept_per_file_byte"), "x", 4.0)
upper("script load, 10 MB: peak memory / file size", counter("BM_LoadScript10MB", "peak_per_file_byte"), "x", 4.0)
# Scripts at the 16 MB limit, whatever they hold, run by the program itself: the load
# (the program started on an unplugged board, so it ends at the attach wait) within 2 s,
# and the load and a whole pass (virtual time) within 256 MB of peak memory.
def script_limit_rows():
    import tempfile
    program = os.path.join(os.path.dirname(sys.argv[2]), "corvane-als")
    limit = 16 * 1024 * 1024
    kinds = (("data lines", b"04,,12\r\n"), ("empty lines", b"\n"),
             ("comments", b"# a remark about the script, as long scripts carry them\r\n"))
    def run(args):
        # Wall time and peak resident memory (MB) of one run of the program.
        start = time.monotonic()
        child = subprocess.Popen([program] + args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        _, _, usage = os.wait4(child.pid, 0)
        return time.monotonic() - start, usage.ru_maxrss / 1024.0
    with tempfile.TemporaryDirectory() as folder:
        for kind, line in kinds:
            path = os.path.join(folder, "script.txt")
            with open(path, "wb") as f:
                f.write(line * (limit // len(line)))
            load_s, load_mb = run(["script", path, "--simulate", "--sim-virtual-time", "--sim-unplugged"])
            _, pass_mb = run(["script", path, "--simulate", "--sim-virtual-time"])
            upper("script of 16 MB of %s: load" % kind, load_s, "s", 2.0)
            upper("script of 16 MB of %s: peak memory of the load" % kind, load_mb, "MB", 256.0)
            upper("script of 16 MB of %s: peak memory of load and pass" % kind, pass_mb, "MB", 256.0)

script_limit_rows()
upper("script CSV write, 1000 rows", time_of("BM_WriteScriptCsv1000Rows"), "ms", 10.0)
upper("script CSV lines, 1000 rows", time_of("BM_ScriptCsvLines1000Rows"), "ms", 10.0)
upper("text file write, 1000 lines", time_of("BM_WriteTextFile1000Lines"), "ms", 10.0)
upper("samples CSV write, 1011 samples", time_of("BM_WriteSamplesCsvFullBuffer"), "ms", 10.0)
upper("script pass, 1000 reads, no latency", time_of("BM_RunAllSteps1000Reads/0/real_time"), "ms", 1000.0)
# Against the transfer-bound rate: two of this machine's 1 ms sleeps a row, which is
# what a simulated 1 ms transfer really lasts here; against 500 rows/s: shown.
lower("script pass, 1 ms transfers: of transfer-bound rate", counter("BM_RunAllSteps1000Reads/1/real_time", "of_transfer_bound"), "", 0.9)
info("script pass, 1 ms transfers: of 500 rows/s", counter("BM_RunAllSteps1000Reads/1/real_time", "of_nominal"), "")
# The same 1000 reads in the script form on screen, against the engine alone, in turns.
info("form script pass, 1000 reads", time_of("BM_FormRunAllSteps/1000/manual_time"), "ms")
info("headless script pass beside it, 1000 reads", counter("BM_FormRunAllSteps/1000/manual_time", "headless_ms"), "ms")
upper("form script pass / headless pass", counter("BM_FormRunAllSteps/1000/manual_time", "of_headless"), "x", 5.0)

# The real loop against its floor (only the pass's sleeps) and its reference (a bare Qt
# Widgets program doing the same sleeps and repainting a chart-sized widget at 30 frames
# a second), taken in turns: loop, floor, reference, five rounds for each latency (the
# host's load moves a single round's ratio by a quarter either way). The references
# repeat the period and the sleeps a pass the loop of the same round made.
LOOP_PASSES, ROUNDS = 750, 5
def loop_rounds(env, passes, rounds, latency, reference_kind):
    """The loop, its floor and a reference in turns, `rounds` times: each figure's list
    (CPU %), the loop's periods and its ratios to the reference and to the floor."""
    env = dict(env, CORVANE_LOOP_PASSES=str(passes))
    def reference_run(kind, period_ms, sleeps):
        out = subprocess.run([sys.argv[4], kind, str(passes), "%.4f" % period_ms, "%.3f" % sleeps], env=env,
                             capture_output=True, text=True, timeout=120).stdout
        values = dict(line.split() for line in out.splitlines() if len(line.split()) == 2)
        return float(values["cpu_percent"])
    got = {name: [] for name in ("loops", "floors", "refs", "periods", "over_ref", "over_floor")}
    for _ in range(rounds):
        out = subprocess.run([sys.argv[3], "--benchmark_filter=BM_CollectionLoopRound/%d/" % latency,
                              "--benchmark_format=json"], env=env, capture_output=True, text=True, timeout=300).stdout
        r = [b for b in json.loads(out)["benchmarks"] if "cpu_percent" in b]
        if not r:
            break
        loop_cpu, sleeps = float(r[0]["cpu_percent"]), float(r[0]["sleeps_per_pass"])
        # The loop's own period (its pacing ends 3 ms before a deadline an interval after
        # each pass's stamp): the references run at it, so all three make as many passes.
        period_ms = float(r[0]["real_time"]) / passes
        floor_cpu, ref_cpu = reference_run("floor", period_ms, sleeps), reference_run(reference_kind, period_ms, sleeps)
        got["loops"].append(loop_cpu); got["floors"].append(floor_cpu); got["refs"].append(ref_cpu)
        got["periods"].append(period_ms)
        got["over_ref"].append(loop_cpu / ref_cpu if ref_cpu > 0 else float("inf"))
        got["over_floor"].append(loop_cpu / floor_cpu if floor_cpu > 0 else float("inf"))
    return got
for latency, limit in ((0, 1.5), (1, 1.3)):
    got = loop_rounds(dict(os.environ, QT_QPA_PLATFORM="offscreen"), LOOP_PASSES, ROUNDS, latency, "widgets")
    loops, floors, refs, periods = got["loops"], got["floors"], got["refs"], got["periods"]
    over_ref, over_floor = got["over_ref"], got["over_floor"]
    med = lambda v: statistics.median(v) if v else None
    tag = "%d ms transfers" % latency if latency else "no latency"
    info("loop, panel shown, %s: CPU (median of %d)" % (tag, ROUNDS), med(loops), "%")
    info("loop, %s: period, the references paced at it" % tag, med(periods), "ms")
    info("floor beside it (sleeps only): CPU", med(floors), "%")
    info("reference beside it (bare widgets, 30 fps): CPU", med(refs), "%")
    info("loop, %s: CPU / floor" % tag, med(over_floor), "x")
    upper("loop, %s: CPU / reference" % tag, med(over_ref), "x", limit)

# Start to the start-up window against a bare Qt window (an application and an empty
# main window, shown and watched the same way), both on the offscreen platform, taken in
# turns: program, bare window, program, ... The program may take half as long again as
# the bare window, and the 20 ms it waits by design after its USB library's start.
STARTUP_ROUNDS = 9
bare_probe = os.path.join(os.path.dirname(sys.argv[2]), "corvane_bare_window_probe")
subprocess.run(["cmake", "--build", "--preset", "release", "--target", "corvane_bare_window_probe"],
               check=True, stdout=subprocess.DEVNULL)
env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
def start_to_window_ms(command, env=env):
    t0 = time.monotonic_ns() // 1000
    out = subprocess.run(command, env=env, capture_output=True, text=True, timeout=60).stdout
    shown = [int(line.split()[1]) for line in out.splitlines() if line.startswith("startup_window_us ")]
    return (shown[0] - t0) / 1000.0 if shown else None
def startup_rows(env, prefix, program_caption, bare_caption, figure):
    program_starts, bare_starts = [], []
    for _ in range(STARTUP_ROUNDS):
        for command, starts in (([sys.argv[2], "--simulate"], program_starts), ([bare_probe], bare_starts)):
            shown_ms = start_to_window_ms(command, env)
            if shown_ms is not None:
                starts.append(shown_ms)
    program_start = statistics.median(program_starts) if program_starts else None
    bare_start = statistics.median(bare_starts) if bare_starts else None
    info("%s%s (median of %d)" % (prefix, program_caption, STARTUP_ROUNDS), program_start, "ms")
    info("%s%s (median of %d)" % (prefix, bare_caption, STARTUP_ROUNDS), bare_start, "ms")
    upper(prefix + figure, program_start if bare_start is not None else None, "ms",
          1.5 * bare_start + 20.0 if bare_start is not None else 20.0)

startup_rows(env, "", "start to start-up window", "start to bare Qt window beside it", "start to first window")

# Under a real X server, an Xvfb of this run's own: the loop against its floor and a bare
# program blitting a chart-sized picture, start-up to the first window mapped, and the
# script form's pass.
def start_x_server():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    atexit.register(server.kill)
    with os.fdopen(read_end) as f:
        display = f.readline().strip()
    if not display:
        sys.exit("Xvfb did not start")
    return dict(os.environ, QT_QPA_PLATFORM="xcb", DISPLAY=":" + display)

def spread(values):
    return "%.2f / %.2f / %.2f" % (min(values), statistics.median(values), max(values)) if values else None

X_LOOP_PASSES, X_ROUNDS = 600, 7
def x_loop_rows(env_x):
    for latency in (0, 1):
        got = loop_rounds(env_x, X_LOOP_PASSES, X_ROUNDS, latency, "blit")
        med = lambda v: statistics.median(v) if v else None
        tag = "%d ms transfers" % latency if latency else "no latency"
        info("X: loop, panel shown, %s: CPU (median of %d)" % (tag, X_ROUNDS), med(got["loops"]), "%")
        info("X: floor beside it (sleeps only): CPU", med(got["floors"]), "%")
        info("X: blit reference beside it (30 fps): CPU", med(got["refs"]), "%")
        info("X: loop, %s: CPU / blit reference, min / median / max" % tag, spread(got["over_ref"]), "x")
        upper("X: loop, %s: CPU / blit reference (median)" % tag, med(got["over_ref"]), "x", 1.25)

def x_startup_rows(env_x):
    startup_rows(env_x, "X: ", "start to start-up window mapped", "start to bare QMainWindow mapped beside it",
                 "start to first window mapped")

def x_form_rows(env_x):
    out = subprocess.run([sys.argv[3], "--benchmark_filter=BM_FormRunAllSteps/", "--benchmark_format=json"], env=env_x,
                         capture_output=True, text=True, timeout=900).stdout
    found = {plain(b["run_name"]): b for b in json.loads(out)["benchmarks"] if b.get("run_type", "iteration") == "iteration"}
    for rows in (1000, 100000):
        r = found.get("BM_FormRunAllSteps/%d/manual_time" % rows)
        info("X: form script pass, %d reads" % rows, None if r is None else ms(r), "ms")
        info("X: headless script pass beside it, %d reads" % rows, None if r is None else float(r["headless_ms"]), "ms")
        upper("X: form script pass / headless pass, %d reads" % rows, None if r is None else float(r["of_headless"]), "x", 5.0)

# The log viewer's rows (tools/bench_viewer.py), on the offscreen platform.
exec(open(os.path.join("tools", "bench_viewer.py")).read())
viewer_rows(os.path.join("build", "release", "corvane-als"), sys.argv[3])

env_x = start_x_server()
x_loop_rows(env_x)
x_startup_rows(env_x)
x_form_rows(env_x)
# Accessibility requests while collecting (tools/bench_a11y.py).
exec(open(os.path.join("tools", "bench_a11y.py")).read())
a11y_wait_rows(os.path.join("build", "release", "corvane-als"), os.path.join("build", "release", "corvane_a11y_wait_client"), env_x)

width = max(len(r[0]) for r in rows)
print("%-*s  %12s  %-4s  %10s  %7s  %s" % (width, "figure", "value", "unit", "target", "ratio", ""))
missed = 0
targets = 0
for figure, value, unit, target, ratio in rows:
    if target == "-":
        shown = "not run" if value is None else value if isinstance(value, str) else "%.4f" % value
        print("%-*s  %12s  %-4s  %10s  %7s  %s" % (width, figure, shown, unit, "-", "-", ""))
        continue
    targets += 1
    if value is None:
        missed += 1
        print("%-*s  %12s  %-4s  %10s  %7s  %s" % (width, figure, "not run", unit, target, "-", "MISS"))
        continue
    ok = ratio <= 1.0
    missed += 0 if ok else 1
    print("%-*s  %12.4f  %-4s  %10s  %7.2f  %s" % (width, figure, value, unit, target, ratio, "ok" if ok else "MISS"))
print("%d of %d figures within target" % (targets - missed, targets))
sys.exit(1 if missed else 0)
PY
