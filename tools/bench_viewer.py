# The log viewer's rows of tools/bench.sh (run inside its table script, which defines
# rows, upper, lower, info, plain and ms). An 8-hour log is made once by a collection on
# the virtual clock (--interval 8: a sample every 5 ms, 5.76 M rows) and kept in build/bench/; each benchmark that
# needs its own memory figures runs in a process of its own.
import json, os, subprocess

VIEWER_LOG_ROWS = 5760000

def viewer_log(program):
    path = os.path.join("build", "bench", "log-8h.csv")
    if os.path.exists(path) and os.path.getsize(path) > 0:
        return path
    os.makedirs(os.path.dirname(path), exist_ok=True)
    partial = path + ".partial"
    if os.path.exists(partial):
        os.remove(partial)
    subprocess.run([program, "collect", "--simulate", "--sim-virtual-time", "--sim-vary", "--interval", "8",
                    "--samples", str(VIEWER_LOG_ROWS), "--log", partial], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=3600)
    os.rename(partial, path)
    return path

def viewer_bench(bench, log, name):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", CORVANE_BENCH_LOG=log)
    out = subprocess.run([bench, "--benchmark_filter=%s" % name, "--benchmark_format=json"], env=env,
                         capture_output=True, text=True, timeout=1800).stdout
    return {plain(b["run_name"]): b for b in json.loads(out)["benchmarks"] if b.get("run_type", "iteration") == "iteration"}

def viewer_rows(program, bench):
    log = viewer_log(program)
    info("viewer: 8-hour log, rows / MB", "%d / %.0f" % (sum(1 for _ in open(log, "rb")) - 1, os.path.getsize(log) / 1e6), "")
    opened = viewer_bench(bench, log, "BM_LogOpenAndDraw").get("BM_LogOpenAndDraw/manual_time")
    upper("viewer: open and draw the 8-hour log", None if opened is None else ms(opened) / 1000, "s", 5.0)
    upper("viewer: memory / file size", None if opened is None else float(opened["memory_of_file"]), "x", 1.0)
    parse = viewer_bench(bench, log, "BM_LogParse")
    mine, reference = parse.get("BM_LogParse/manual_time"), parse.get("BM_LogParseReference/manual_time")
    info("viewer: log reader", None if mine is None else float(mine["bytes_per_s"]) / 1e6, "MB/s")
    info("viewer: memchr + from_chars reference", None if reference is None else float(reference["bytes_per_s"]) / 1e6, "MB/s")
    lower("viewer: log reader / reference", None if mine is None or reference is None else
          float(mine["bytes_per_s"]) / float(reference["bytes_per_s"]), "x", 0.5)
    repaint = viewer_bench(bench, log, "BM_LogRepaint/")
    for arg, what in ((0, "zoom"), (1, "pan")):
        r = repaint.get("BM_LogRepaint/%d/manual_time" % arg)
        upper("viewer: repaint after a %s step, 1366 x 768" % what, None if r is None else ms(r), "ms", 16.0)
