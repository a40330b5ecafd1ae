#!/usr/bin/env python3
"""Pairs the benchmarks of one bench/run (the JSON files in a folder) as bench/baselines.txt
names them and writes one table: operation, kind, size, program, baseline, ratio.

    bench/summary.py <folder of JSON results> <rows> <table file>
"""
import json
import os
import re
import sys

UNITS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
# Benchmarks that take the kind as a number name it by the fixture's number of that kind.
KIND_NUMBERS = {"sqlite": "0", "postgres": "2"}


def load_times(folder):
    """Milliseconds per benchmark name (the median of repetitions when there are some)."""
    times = {}
    medians = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".json"):
            continue
        try:
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                data = json.load(f)
        except (OSError, ValueError):
            continue
        for b in data.get("benchmarks", []):
            if b.get("error_occurred"):
                continue
            key = re.sub(r"/(iterations|repeats|min_time):[^/]*", "", b.get("run_name", b["name"]))
            ms = b["real_time"] * UNITS.get(b.get("time_unit", "ns"), 1e-6)
            if b.get("run_type") == "aggregate":
                if b.get("aggregate_name") == "median":
                    medians[key] = ms
            else:
                times.setdefault(key, ms)
    times.update(medians)
    return times


def main():
    folder, rows, out = sys.argv[1], sys.argv[2], sys.argv[3]
    here = os.path.dirname(os.path.abspath(__file__))
    times = load_times(folder)
    lines = []
    with open(os.path.join(here, "baselines.txt"), encoding="utf-8") as f:
        for raw in f:
            raw = raw.strip()
            if not raw or raw.startswith("#"):
                continue
            operation, program, baseline = (p.strip() for p in raw.split("|"))
            for kind in ("sqlite", "postgres"):
                def time_of(name):
                    t = times.get(name.replace("{kind}", kind))
                    return t if t is not None else times.get(name.replace("{kind}", KIND_NUMBERS[kind]))
                p = time_of(program)
                parts = [time_of(b.strip()) for b in baseline.split("+")]
                if p is None or any(t is None for t in parts):
                    continue
                base = sum(parts)
                ratio = p / base if base > 0 else float("inf")
                lines.append((operation, kind, rows, p, base, ratio))
    header = ("operation", "kind", "size", "program ms", "baseline ms", "ratio")
    widths = [max(len(str(x)) for x in col) for col in zip(header, *[(o, k, s, f"{p:.3f}", f"{b:.3f}", f"{r:.2f}")
                                                                     for o, k, s, p, b, r in lines])]
    def row(cells):
        return "  ".join(str(c).ljust(w) for c, w in zip(cells, widths)).rstrip()
    text = [row(header), row("-" * w for w in widths)]
    for o, k, s, p, b, r in lines:
        text.append(row((o, k, s, f"{p:.3f}", f"{b:.3f}", f"{r:.2f}")))
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(text) + "\n")
    print("\n".join(text))


if __name__ == "__main__":
    main()
