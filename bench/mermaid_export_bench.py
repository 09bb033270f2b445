#!/usr/bin/env python3
"""Times render_mermaid (drawn by mmdc vs answered from the render cache) and
export_pdf of a 100-page document, through a real quirevale-bridge.

Usage: bench/mermaid_export_bench.py [BUILD_DIR]   (default: build)
mmdc is tools/mmdc/mmdc (installed by scripts/setup.sh); the browser is
Debian's Chromium through tests/host/fixtures/chromium-for-tests.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class Bridge:
    def __init__(self, build_dir, env):
        self.process = subprocess.Popen([os.path.join(build_dir, "quirevale-bridge")], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, env=env, text=True, encoding="utf-8")
        self.next_id = 1

    def call(self, cmd, args):
        request_id = self.next_id
        self.next_id += 1
        self.process.stdin.write(json.dumps({"id": request_id, "cmd": cmd, "args": args}) + "\n")
        self.process.stdin.flush()
        for line in self.process.stdout:
            message = json.loads(line)
            if message.get("id") == request_id:
                return message

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def timed(bridge, cmd, args):
    started = time.perf_counter()
    reply = bridge.call(cmd, args)
    return time.perf_counter() - started, reply


def diagram(index):
    return f"graph TD\n  A{index}[Start {index}] --> B{index}{{Check}}\n  B{index} --> C{index}[Done]\n"


def bench_mermaid(bridge, sidecar, label, runs):
    drawn, cached, drawn_codes = [], [], []
    for i in range(runs):
        seconds, reply = timed(bridge, "render_mermaid", {"code": diagram(i) + f"%% {label}", "theme": "default",
                                                          "sidecar": sidecar})
        if not reply["ok"]:
            print(f"  {label}: drawing failed after {seconds:.1f} s: {reply['error'][:60]}")
            continue
        assert reply["value"]["cached"] is False
        drawn.append(seconds)
        drawn_codes.append(i)
    for i in drawn_codes:
        for _ in range(20):
            seconds, reply = timed(bridge, "render_mermaid", {"code": diagram(i) + f"%% {label}", "theme": "Default",
                                                              "sidecar": sidecar})
            if reply["ok"] and reply["value"]["cached"]:
                cached.append(seconds)
    if drawn:
        print(f"  {label}: drawn   median {statistics.median(drawn) * 1000:9.1f} ms  (n={len(drawn)}, "
              f"min {min(drawn) * 1000:.1f}, max {max(drawn) * 1000:.1f})")
    if cached:
        print(f"  {label}: cached  median {statistics.median(cached) * 1000:9.3f} ms  (n={len(cached)}, "
              f"p95 {sorted(cached)[int(len(cached) * 0.95)] * 1000:.3f})")


def bench_raw_mmdc(program, env, runs):
    """mermaid-cli on its own, without the host's 10-second limit."""
    times = []
    for i in range(runs):
        started = time.perf_counter()
        done = subprocess.run([program, "-i", "-", "-o", "-", "-t", "default"], input=diagram(1000 + i),
                              capture_output=True, text=True, env=env)
        if done.returncode == 0 and "<svg" in done.stdout:
            times.append(time.perf_counter() - started)
    if times:
        print(f"  mermaid-cli alone (no limit): median {statistics.median(times):.2f} s "
              f"(n={len(times)}, min {min(times):.2f}, max {max(times):.2f})")


def hundred_pages():
    pages = []
    for page in range(1, 101):
        paragraphs = "".join(f"<p>Page {page}, paragraph {p}: 砚舟 keeps every block of the document as it was "
                             f"written, and only edited blocks are written anew.</p>" for p in range(1, 9))
        pages.append(f'<section style="page-break-after: always"><h1>Chapter {page}</h1>{paragraphs}</section>')
    return ('<!doctype html><html><head><meta charset="utf-8"><title>100 pages</title></head><body>'
            + "".join(pages) + "</body></html>")


def page_count(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
    for line in info.splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    return -1


def bench_pdf(bridge, folder, runs):
    html = hundred_pages()
    times = []
    for run in range(runs):
        output = os.path.join(folder, f"hundred-{run}.pdf")
        seconds, reply = timed(bridge, "export_pdf", {"html": html, "outputPath": output})
        if not reply["ok"]:
            print(f"  export failed: {reply['error']}")
            return
        times.append(seconds)
    print(f"  100-page PDF ({len(html) // 1024} KB of HTML, {page_count(output)} pages, "
          f"{reply['value']['bytes'] // 1024} KB of PDF): median {statistics.median(times):.2f} s "
          f"(n={runs}, min {min(times):.2f}, max {max(times):.2f})")


def main():
    build_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, HOME=home, XDG_CACHE_HOME=os.path.join(home, "cache"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"),
                   QUIREVALE_BROWSER=os.path.join(ROOT, "tests/host/fixtures/chromium-for-tests"))
        bridge = Bridge(build_dir, env)
        print(f"load average at the start: {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
        print("render_mermaid")
        bench_mermaid(bridge, os.path.join(ROOT, "tests/host/fixtures/mmdc-prints-svg"), "stand-in script", 10)
        real = os.path.join(ROOT, "tools/mmdc/mmdc")
        if os.path.exists(os.path.join(ROOT, "tools/mmdc/node_modules/@mermaid-js/mermaid-cli")):
            bench_mermaid(bridge, real, "mermaid-cli", 5)
            bench_raw_mmdc(real, env, 3)
        else:
            print("  mermaid-cli: not installed in tools/mmdc (scripts/setup.sh installs it)")
        print("export_pdf")
        bench_pdf(bridge, home, 3)
        print(f"load average at the end: {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
        bridge.close()


if __name__ == "__main__":
    main()
