#!/usr/bin/python3
"""Side-by-side rounds: the peer (../shared/bench/pillow_componer.py, Pillow doing the now-playing
composition's image work on the same synthetic cover), this build, and optionally other builds of
the program (another version's build folder), run one after another in each round so that they
meet the same machine. Prints, per measure, the median over the rounds of each one's median, and
the ratios to the peer and to the first other build.

    bench/lado_a_lado.py [--rondas 5] [--otro ANTES=/path/to/build ...] [--sin-resumen]

Measures: the new-track pass (bench_sonando Nueva: a process against the sample world, cover
cached), the warm pass (Misma: CPU of the process), composing and saving in-process
(bench_componer), and every summary type (bench_resumen). Peak memory comes from the benchmarks'
pico_MiB counters and, for the peer, from /usr/bin/time.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
COMPARTIDO = os.path.join(os.path.dirname(RAIZ), "shared", "bench")


def benchmark(binario, filtro, repeticiones=None):
    """{name: (wall ms, counters)} from one run of a Google Benchmark executable."""
    with tempfile.TemporaryDirectory() as tmp:
        # The report goes to a file: the passes' own lines share the standard output.
        informe = os.path.join(tmp, "informe.json")
        orden = [binario, f"--benchmark_filter={filtro}", f"--benchmark_out={informe}",
                 "--benchmark_out_format=json"]
        if repeticiones:
            orden += [f"--benchmark_repetitions={repeticiones}",
                      "--benchmark_report_aggregates_only=true"]
        subprocess.run(orden, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        with open(informe) as f:
            datos = json.load(f)
    res = {}
    for b in datos["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        nombre = b.get("run_name", b["name"]).replace("/real_time", "").replace("/manual_time", "")
        nombre = nombre.replace("/iterations:1", "").split("/iterations:")[0]
        factor = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        contadores = {k: v for k, v in b.items() if k in ("cpu_ms", "pico_MiB", "peticiones")}
        res[nombre] = (b["real_time"] * factor, contadores)
    return res


def par(binario, repeticiones=5):
    """This program's pass and composition measures from the executables in `binario`."""
    m = {}
    for nombre, (ms, c) in benchmark(os.path.join(binario, "bench_sonando"), "Misma|Nueva").items():
        m[f"pasada {nombre} (ms)"] = ms
        if "cpu_ms" in c:
            m[f"pasada {nombre} CPU (ms)"] = c["cpu_ms"]
        if "pico_MiB" in c:
            m[f"pasada {nombre} pico (MiB)"] = c["pico_MiB"]
    for nombre, (ms, c) in benchmark(os.path.join(binario, "bench_componer"), ".", repeticiones).items():
        m["componer y guardar (ms)"] = ms
        if "pico_MiB" in c:
            m["componer y guardar pico (MiB)"] = c["pico_MiB"]
    return m


def nombre_resumen(n):
    """A readable name for a bench_resumen case (older builds had one cloud, the genres')."""
    partes = n.split("/")
    if partes[0] == "collage":
        return f"collage de {partes[1]}" + (" con nombres" if partes[2:] == ["1"] else "")
    if partes[0] == "nube":
        return "nube de artistas" if partes[1:] == ["1"] else "nube de generos"
    return n


def resumen(binario):
    return {f"resumen: {nombre_resumen(n)} (ms)": ms
            for n, (ms, _) in benchmark(os.path.join(binario, "bench_resumen"), ".").items()
            if not n.startswith("repartir")}


def pillow(tapa, veces=3):
    """Median wall time (ms) and peak memory (MiB) of the peer script."""
    tiempos, picos = [], []
    with tempfile.TemporaryDirectory() as tmp:
        for _ in range(veces):
            informe = os.path.join(tmp, "time")
            subprocess.run(["/usr/bin/time", "-f", "%e %M", "-o", informe, "/usr/bin/python3",
                            os.path.join(COMPARTIDO, "pillow_componer.py"), tapa,
                            os.path.join(tmp, "salida.jpg")], check=True)
            segundos, kib = open(informe).read().split()[-2:]
            tiempos.append(float(segundos) * 1000)
            picos.append(int(kib) / 1024)
    return {"par: Pillow (ms)": statistics.median(tiempos), "par: Pillow pico (MiB)": max(picos)}


def main():
    a = argparse.ArgumentParser()
    a.add_argument("--rondas", type=int, default=5)
    a.add_argument("--otro", action="append", default=[], help="NOMBRE=carpeta de compilacion")
    a.add_argument("--este", default=os.path.join(RAIZ, "build"))
    a.add_argument("--sin-resumen", action="store_true")
    args = a.parse_args()
    otros = [tuple(o.split("=", 1)) for o in args.otro]
    builds = [("este", args.este)] + otros
    for nombre, carpeta in builds:
        if not os.path.isfile(os.path.join(carpeta, "bin", "bench_sonando")):
            sys.exit(f"lado_a_lado: {nombre}: no hay {carpeta}/bin/bench_sonando (compile primero)")
    with tempfile.TemporaryDirectory() as tmp:
        tapa = os.path.join(tmp, "tapa.jpg")
        subprocess.run(["/usr/bin/python3", os.path.join(COMPARTIDO, "hacer_tapa.py"), tapa], check=True)
        rondas = {n: [] for n, _ in builds}
        rondas["par"] = []
        for r in range(args.rondas):
            print(f"lado_a_lado: ronda {r + 1} de {args.rondas}", file=sys.stderr)
            rondas["par"].append(pillow(tapa))
            # Alternate the order of the builds from round to round.
            orden = builds if r % 2 == 0 else list(reversed(builds))
            for nombre, carpeta in orden:
                m = par(os.path.join(carpeta, "bin"))
                if not args.sin_resumen:
                    m.update(resumen(os.path.join(carpeta, "bin")))
                rondas[nombre].append(m)

    def mediana(nombre, clave):
        v = [m[clave] for m in rondas[nombre] if clave in m]
        return statistics.median(v) if v else None

    peer = statistics.median(m["par: Pillow (ms)"] for m in rondas["par"])
    print(f"\nPillow (par): {peer:.0f} ms, pico {max(m['par: Pillow pico (MiB)'] for m in rondas['par']):.0f} MiB"
          f" (mediana de {args.rondas} rondas)\n")
    cabecera = "| medida | " + " | ".join(n for n, _ in builds) + " |"
    if otros:
        cabecera += f" este/{otros[0][0]} |"
    cabecera += " este/Pillow |"
    print(cabecera)
    print("|" + "---|" * (cabecera.count("|") - 1))
    claves = []
    for m in rondas["este"]:
        claves += [k for k in m if k not in claves]
    for k in claves:
        vals = [mediana(n, k) for n, _ in builds]
        fila = f"| {k} | " + " | ".join("-" if v is None else f"{v:.1f}" for v in vals) + " |"
        if otros:
            fila += f" {vals[0] / vals[1]:.2f} |" if vals[0] and vals[1] else " - |"
        fila += f" {vals[0] / peer:.3f} |" if ("Nueva (ms)" in k or "componer y guardar (ms)" in k) else " |"
        print(fila)


if __name__ == "__main__":
    main()
