#!/usr/bin/env python3
"""The peer for bench_cache: Python's json.load of the same cache file, run beside ours so that
the ratio holds on a busy machine. Usage: cache_python.py [file] [runs]; the file is the one
bench_cache leaves in the temporary folder."""
import json
import statistics
import sys
import tempfile
import time
from pathlib import Path

archivo = Path(sys.argv[1]) if len(sys.argv) > 1 else \
    Path(tempfile.gettempdir()) / "fondalia_bench_cache_40000.json"
veces = int(sys.argv[2]) if len(sys.argv) > 2 else 7
reloj, cpu = [], []
for _ in range(veces):
    t0, c0 = time.perf_counter(), time.process_time()
    with open(archivo, "rb") as f:
        datos = json.load(f)
    cpu.append(time.process_time() - c0)
    reloj.append(time.perf_counter() - t0)
    del datos
print(f"json.load {archivo.name}: {statistics.median(reloj) * 1000:.0f} ms, "
      f"CPU {statistics.median(cpu) * 1000:.0f} ms (median of {veces})")
