#!/usr/bin/env python3
"""Times Tabrix against `wc -l` on large aux files, interleaved, page cache warm.

For each file it runs `wc -l FILE` and `Tabrix FILE` (with every catalogue
property selected) one after the other, several times, and reports the
median wall times, their ratio and Tabrix's peak resident memory, against
the targets:

  many small molecules   Tabrix <= 1 x wc -l
  few large molecules    Tabrix <= 0.8 x wc -l, as 4 blocks of 250 MB and as
                         80 blocks of 13 MB
  peak resident memory   <= 64 MB + 2 x the largest molecule block + 8 MB a thread
  linear time            a 4 times larger file takes 4 times as long, within 20%

Compressed, the small file is timed against the fastest decoder in Debian
of the same file, alone on the same cores (N: the cores the run has):

  gzip -6                Tabrix FILE.gz   <= 1.3 x igzip -dc FILE.gz > /dev/null
  bzip2 -9               Tabrix FILE.bz2  <= 1.3 x lbzip2 -n N -dc
  xz -T N (blocks)       Tabrix FILE.xz   <= 1.3 x xz -T N -dc
  pzstd (frames)         Tabrix FILE.pzst <= 1.3 x pzstd -p N -dc
  zstd (one frame)       Tabrix FILE.zst  <= 1.05 x zstd -dc
  tar.gz of 10,000 files Tabrix FILE      <= 1.3 x igzip -dc
  10,000 .gz files       Tabrix *.aux.gz  <= 1.3 x xargs -P N igzip -dc (one igzip a core)

A form whose tools the machine lacks is left out, and said so.

With --baseline OTHER, every Tabrix run is also timed with the program
OTHER (an earlier build), interleaved, and the ratio shown: no input may be
slower than it was. With --cores 0,1 every command runs on those cores
alone (taskset), as on a machine of two.

Crafted files, which no calculation writes, must convert in time linear in
their size and within 64 MB + 16 x their largest molecule block of memory;
for each shape (see make_aux_files.py) it times a file and one four times
larger against `wc -l`, so that a regression shows as a ratio:

  huge-counts   every block announces 999999999 values and holds 20
  words         value lines of a megabyte of words
  one-block     one block of numbers under two huge counts

For many files, 10,000 aux files copied from the test fixtures, it times one
run that writes one table of all of them against `cat` of the same files and
against one Tabrix run per file with `xargs -n 1` (timed once, it is slow):

  one table of all       Tabrix -o all.mgx *.aux <= 1 x cat *.aux > /dev/null
  against xargs          at least 10 x faster than ls | xargs -n 1 Tabrix
  peak resident memory   <= 64 MB + 2 x the largest molecule block + 8 MB a thread

and 10,000 files of 5 GB, copies of the fixtures and slices of the small
file from 1 kB to 30 MB, into one table:

  one table of all       Tabrix -o all.mgx <= 0.6 x cat of them
  threads                the default at least 6 x faster than -j 1

With --huge it also converts a file of 5 GB once, and one of 3 GB under an
address-space limit of 1,000,000 KB (ulimit -v 1000000), and checks that
each table has one row per molecule.
"""
import argparse
import os
import pathlib
import resource
import shutil
import statistics
import subprocess
import sys
import time

from make_aux_files import bench_fixtures

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent
ALL_COLUMNS = ROOT / "tests" / "data" / "all-columns.ini"


CORES = None  # --cores: the cores every command runs on


def run(command, cwd, address_space=None):
    """Wall time in seconds and peak resident memory in bytes of one run."""
    def limit():
        if address_space:
            resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))
    if CORES:
        command = ["taskset", "-c", CORES] + list(command)
    started = time.perf_counter()
    process = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL, preexec_fn=limit)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - started
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{command} failed with status {os.waitstatus_to_exitcode(status)}")
    return seconds, usage.ru_maxrss * 1024


def make(kind, path, megabytes, molecules=None):
    expected = megabytes * 1024 * 1024
    if path.exists() and abs(path.stat().st_size - expected) < expected // 50:
        return
    extra = ["--molecules", str(molecules)] if molecules else []
    subprocess.run([sys.executable, str(HERE / "make_aux_files.py"), kind, str(path),
                    "--megabytes", str(megabytes)] + extra, check=True)


def warm(path):
    with open(path, "rb") as f:
        while f.read(1 << 24):
            pass


BASELINE = None  # --baseline: an earlier build timed beside Tabrix
BASELINE_RATIOS = []  # (what, Tabrix / baseline)


def compare(tabrix, workdir, path, runs, reference=None, name=None):
    """Median times of the reference command (wc -l) and of Tabrix, and
    Tabrix's peak memory; with a baseline, its time too."""
    reference = reference or ["wc", "-l", str(path)]
    warm(path)
    run(reference, workdir)
    run([tabrix, path.name], workdir)
    reference_times, tabrix_times, baseline_times, peaks = [], [], [], []
    for _ in range(runs):
        reference_times.append(run(reference, workdir)[0])
        seconds, peak = run([tabrix, path.name], workdir)
        tabrix_times.append(seconds)
        peaks.append(peak)
        if BASELINE:
            baseline_times.append(run([BASELINE, path.name], workdir)[0])
    if BASELINE:
        BASELINE_RATIOS.append((name or path.name,
                                statistics.median(tabrix_times) / statistics.median(baseline_times)))
    return statistics.median(reference_times), statistics.median(tabrix_times), max(peaks)


def cores():
    """The cores every command runs on."""
    return len(os.sched_getaffinity(0)) if not CORES else len(CORES.split(","))


def budget_for(largest_block):
    """The memory a run may hold: 64 MB, twice the largest block, 8 MB a thread."""
    return 64 * 2**20 + 2 * largest_block + 8 * 2**20 * cores()


def compressed(path, command, suffix):
    """The file compressed by the command (which writes to standard
    output), made once."""
    packed = path.with_name(path.name + suffix)
    if not packed.exists() or packed.stat().st_mtime < path.stat().st_mtime:
        with open(packed, "wb") as out:
            subprocess.run(command + [str(path)], stdout=out, check=True)
    return packed


def compressed_forms(tabrix, workdir, runs, small):
    """The small file in every compressed form, and many small files as a
    tar.gz and as .gz files, each against the fastest decoder of it."""
    n = str(os.cpu_count())  # the files are made alike whatever the cores
    forms = [
        ("gzip -6", ["gzip", "-6", "-c"], ".gz", "igzip -dc {}", 1.3),
        ("bzip2 -9", ["bzip2", "-9", "-c"], ".bz2", f"lbzip2 -n {cores()} -dc {{}}", 1.3),
        ("xz -T (blocks)", ["xz", f"-T{n}", "-c"], ".xz", f"xz -T{cores()} -dc {{}}", 1.3),
        ("pzstd (frames)", ["pzstd", "-p", n, "-c"], ".pzst", f"pzstd -p {cores()} -dc {{}}", 1.3),
        ("zstd (one frame)", ["zstd", "-c"], ".zst", "zstd -dc {}", 1.05),
    ]
    lines, results = [], []
    budget = budget_for(largest_block(small))
    for name, command, suffix, reference, limit in forms:
        tools = [command[0], reference.split()[0]]
        if not all(shutil.which(tool) for tool in tools):
            lines.append(f"{name}: left out, the machine lacks {' or '.join(tools)}")
            continue
        packed = compressed(small, command, suffix)
        dc, tab, peak = compare(tabrix, workdir, packed, runs,
                                ["sh", "-c", reference.format(packed) + " > /dev/null 2>&1"], name=name)
        results.append((name, reference.split(" {")[0], dc, tab, peak, budget, limit))
        lines.append(f"{name:<22}{packed.stat().st_size / 2**20:>9.0f}{dc:>9.3f}"
                     f"{tab:>10.3f}{tab / dc:>7.2f}{peak / 2**20:>9.0f}{budget / 2**20:>11.0f}")
    if shutil.which("igzip"):
        results += many_compressed_files(tabrix, workdir, runs, lines)
    else:
        lines.append("many compressed files: left out, the machine lacks igzip")
    return lines, results


def many_compressed_files(tabrix, workdir, runs, lines):
    """The 10,000 small files as one tar.gz and as 10,000 .gz files."""
    many, _ = make_many(workdir)
    folder = workdir / "many-gz"
    folder.mkdir(exist_ok=True)
    shutil.copy(ALL_COLUMNS, folder / "Tabrix.ini")
    names = sorted(p.name for p in many.glob("run*.aux"))
    for name in names:
        if not (folder / (name + ".gz")).exists():
            with open(folder / (name + ".gz"), "wb") as out:
                subprocess.run(["gzip", "-6", "-c", str(many / name)], stdout=out, check=True)
    archive = workdir / "many.tar.gz"
    if not archive.exists():
        subprocess.run(["sh", "-c", f"tar -cf - run*.aux | gzip -6 > {archive}"], cwd=many, check=True)
    budget = budget_for(max(largest_block(f) for f in bench_fixtures()))
    results = []
    for name, what, reference, command in (
            ("tar.gz of 10,000 files", archive, f"igzip -dc {archive} > /dev/null",
             f"{tabrix} -o all.mgx {archive}"),
            ("10,000 .gz files", folder, f"ls run*.aux.gz | xargs -P {cores()} -n 100 igzip -dc > /dev/null",
             f"{tabrix} -o all.mgx run*.aux.gz")):
        cwd = folder
        run(["sh", "-c", reference], cwd)
        run(["sh", "-c", command], cwd)
        reference_times, tabrix_times, baseline_times, peaks = [], [], [], []
        for _ in range(runs):
            reference_times.append(run(["sh", "-c", reference], cwd)[0])
            seconds, peak = run(["sh", "-c", command], cwd)
            tabrix_times.append(seconds)
            peaks.append(peak)
            if BASELINE:
                baseline_times.append(run(["sh", "-c", command.replace(tabrix, BASELINE, 1)], cwd)[0])
        if BASELINE:
            BASELINE_RATIOS.append((name, statistics.median(tabrix_times) / statistics.median(baseline_times)))
        dc, tab, peak = (statistics.median(reference_times), statistics.median(tabrix_times), max(peaks))
        size = archive.stat().st_size if what == archive else sum(p.stat().st_size for p in folder.glob("*.gz"))
        results.append((name, reference.split(" ")[0] if what == archive else "one igzip a core",
                        dc, tab, peak, budget, 1.3))
        lines.append(f"{name:<22}{size / 2**20:>9.0f}{dc:>9.3f}{tab:>10.3f}{tab / dc:>7.2f}"
                     f"{peak / 2**20:>9.0f}{budget / 2**20:>11.0f}")
    return results


def is_marker_line(line):
    """A key line holding the marker before its first double quote, within
    its first 120 characters, as Tabrix reads it."""
    return line[1:2].isupper() and b"START OF KYRAL FILE" in line[:120].split(b'"')[0]


def rows_and_molecules(table, aux):
    molecules = 0
    with open(aux, "rb") as f:
        for line in f:
            if is_marker_line(line):
                molecules += 1
    with open(table, "rb") as f:
        rows = sum(1 for _ in f) - 2
    return rows, molecules


def largest_block(path):
    """The size in bytes of the file's largest molecule block."""
    largest = 0
    start = 0
    offset = 0
    with open(path, "rb") as f:
        for line in f:
            if is_marker_line(line):
                largest = max(largest, offset - start)
                start = offset
            offset += len(line)
    return max(largest, offset - start)


# The smaller size of each crafted shape, in MB: those of the files that
# once took quadratic time or ran out of memory.
CRAFTED = (("huge-counts", 10), ("words", 16), ("one-block", 50))


def crafted(tabrix, workdir, runs, scale):
    """Times each crafted shape at two sizes; returns its verdict lines."""
    lines = []
    for kind, megabytes in CRAFTED:
        measured = []
        for size in (megabytes * scale, 4 * megabytes * scale):
            path = workdir / f"{kind}-{size}.aux"
            make(kind, path, size)
            wc, tab, peak = compare(tabrix, workdir, path, runs)
            budget = 64 * 2**20 + 16 * largest_block(path) + budget_for(0) - 64 * 2**20
            measured.append((path, wc, tab, peak, budget))
            print(f"{kind + ' ' + str(size) + ' MB':<22}{path.stat().st_size / 2**20:>9.0f}{wc:>9.3f}"
                  f"{tab:>10.3f}{tab / wc:>7.2f}{peak / 2**20:>9.0f}{budget / 2**20:>11.0f}")
        (small, _, t1, _, _), (big, _, t4, peak, budget) = measured
        growth = t4 / t1
        size_growth = big.stat().st_size / small.stat().st_size
        memory_ok = all(m[3] <= m[4] for m in measured)
        lines.append(f"{kind}: {size_growth:.2f} x the bytes took {growth:.2f} x the time, "
                     f"{verdict(growth / size_growth <= 1.2)} (linear within 20%); "
                     f"memory {verdict(memory_ok)}")
    return lines


def make_many(workdir, count=10000):
    """The folder of count small aux files, copies of the fixtures, made once."""
    folder = workdir / "many"
    folder.mkdir(exist_ok=True)
    shutil.copy(ALL_COLUMNS, folder / "Tabrix.ini")
    fixtures = bench_fixtures()
    names = [f"run{i:05d}.aux" for i in range(count)]
    for i, name in enumerate(names):
        if not (folder / name).exists():
            shutil.copy(fixtures[i % len(fixtures)], folder / name)
    return folder, names


def many_files(tabrix, workdir, runs, count=10000):
    """One table of many small aux files against cat and against xargs -n 1."""
    folder, names = make_many(workdir, count)
    fixtures = bench_fixtures()
    cat = ["sh", "-c", "cat run*.aux > /dev/null"]
    one_table = ["sh", "-c", f"{tabrix} -o all.mgx run*.aux"]
    run(cat, folder)
    run(one_table, folder)
    cat_times, tabrix_times, baseline_times, peaks = [], [], [], []
    for _ in range(runs):
        cat_times.append(run(cat, folder)[0])
        seconds, peak = run(one_table, folder)
        tabrix_times.append(seconds)
        peaks.append(peak)
        if BASELINE:
            baseline_times.append(run(["sh", "-c", f"{BASELINE} -o all.mgx run*.aux"], folder)[0])
    if BASELINE:
        BASELINE_RATIOS.append(("10,000 small files",
                                statistics.median(tabrix_times) / statistics.median(baseline_times)))
    xargs_seconds, _ = run(["sh", "-c", f"ls run*.aux | xargs -n 1 {tabrix}"], folder)
    molecules = sum(rows_and_molecules(folder / "all.mgx", fixture)[1] *
                    len(range(i, count, len(fixtures))) for i, fixture in enumerate(fixtures))
    with open(folder / "all.mgx", "rb") as f:
        rows = sum(1 for _ in f) - 2
    budget = budget_for(max(largest_block(f) for f in fixtures))
    cat_median, tabrix_median, peak = (statistics.median(cat_times),
                                       statistics.median(tabrix_times), max(peaks))
    size = sum((folder / name).stat().st_size for name in names)
    return [
        f"{count} aux files, {size / 2**20:.0f} MB: cat {cat_median:.3f} s, "
        f"Tabrix -o {tabrix_median:.3f} s, xargs -n 1 {xargs_seconds:.2f} s; "
        f"{rows} rows for {molecules} molecules: {'correct' if rows == molecules else 'WRONG'}",
        f"one table of all: time {tabrix_median / cat_median:.2f} x cat, "
        f"{verdict(tabrix_median <= cat_median)} (1.0 x); "
        f"memory {peak / 2**20:.0f} MB, {verdict(peak <= budget)} ({budget / 2**20:.0f} MB)",
        f"against xargs -n 1: {xargs_seconds / tabrix_median:.0f} x faster, "
        f"{verdict(xargs_seconds >= 10 * tabrix_median)} (10 x)",
    ]


def molecule_starts(path):
    """The offsets of the file's molecule marker lines."""
    starts = []
    offset = 0
    with open(path, "rb") as f:
        for line in f:
            if b"START OF KYRAL FILE" in line[:120].split(b'"')[0] and line[1:2].isupper():
                starts.append(offset)
            offset += len(line)
    return starts, offset


def mixed_files(tabrix, workdir, runs, small, count=10000, gigabytes=5):
    """10,000 files of 5 GB, the fixtures' copies and slices of the small
    file from 1 kB to 30 MB, into one table: against cat, and -j 1 against
    the default."""
    import random
    folder = workdir / "mixed"
    folder.mkdir(exist_ok=True)
    shutil.copy(ALL_COLUMNS, folder / "Tabrix.ini")
    fixtures = bench_fixtures()
    names = [f"run{i:05d}.aux" for i in range(count)]
    if not all((folder / name).exists() for name in names):
        random_source = random.Random(1977)
        starts, size = molecule_starts(small)
        sliced = count // 6  # the rest are copies of the fixtures
        fixture_bytes = sum(f.stat().st_size for f in fixtures) * (count - sliced) // len(fixtures)
        mean = max(1024, (gigabytes * 2**30 - fixture_bytes) // sliced)
        with open(small, "rb") as source:
            for i, name in enumerate(names):
                if i % 6 != 0:
                    shutil.copy(fixtures[i % len(fixtures)], folder / name)
                    continue
                # Sizes spread from 1 kB to 30 MB about their mean.
                length = int(min(30 * 2**20, max(1024, random_source.expovariate(1 / mean))))
                begin = starts[random_source.randrange(len(starts))]
                source.seek(begin)
                data = source.read(length)
                if len(data) < length:
                    source.seek(0)
                    data += source.read(length - len(data))
                with open(folder / name, "wb") as out:
                    out.write(data)
    total = sum((folder / name).stat().st_size for name in names)
    cat = ["sh", "-c", "cat run*.aux > /dev/null"]
    default = ["sh", "-c", f"{tabrix} -o all.mgx run*.aux"]
    one = ["sh", "-c", f"{tabrix} -j 1 -o all.mgx run*.aux"]
    for name in names:
        warm(folder / name)
    run(cat, folder)
    run(default, folder)
    cat_times, default_times, one_times, peaks = [], [], [], []
    for _ in range(runs):
        cat_times.append(run(cat, folder)[0])
        seconds, peak = run(default, folder)
        default_times.append(seconds)
        peaks.append(peak)
        one_times.append(run(one, folder)[0])
    cat_median = statistics.median(cat_times)
    default_median = statistics.median(default_times)
    one_median = statistics.median(one_times)
    budget = budget_for(30 * 2**20)
    return [
        f"{count} files, {total / 2**30:.2f} GB: cat {cat_median:.3f} s, Tabrix {default_median:.3f} s, "
        f"-j 1 {one_median:.3f} s",
        f"one table of all: time {default_median / cat_median:.2f} x cat, "
        f"{verdict(default_median <= 0.6 * cat_median)} (0.6 x); threads {one_median / default_median:.1f} x "
        f"faster than -j 1, {verdict(one_median >= 6 * default_median)} (6 x); "
        f"memory {max(peaks) / 2**20:.0f} MB, {verdict(max(peaks) <= budget)} ({budget / 2**20:.0f} MB)",
    ]


def verdict(ok):
    return "meets target" if ok else "MISSES target"


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tabrix", default=str(ROOT / "build" / "bench" / "Tabrix"))
    parser.add_argument("--workdir", default="/tmp/tabrix-bench")
    parser.add_argument("--megabytes", type=int, default=1024)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--huge", action="store_true", help="also convert a file of over 4 GB")
    parser.add_argument("--crafted-scale", type=int, default=1,
                        help="multiplies the sizes of the crafted files")
    parser.add_argument("--only-crafted", action="store_true",
                        help="time the crafted shapes alone")
    parser.add_argument("--only-many-files", action="store_true",
                        help="time the conversion of many files alone")
    parser.add_argument("--only-compressed", action="store_true",
                        help="time the compressed forms alone")
    parser.add_argument("--no-compressed", action="store_true",
                        help="leave the compressed forms out")
    parser.add_argument("--baseline", help="an earlier Tabrix, timed beside this one")
    parser.add_argument("--cores", help="run every command on these cores alone, e.g. 0,1")
    args = parser.parse_args()
    global BASELINE, CORES
    BASELINE = str(pathlib.Path(args.baseline).resolve()) if args.baseline else None
    CORES = args.cores

    tabrix = str(pathlib.Path(args.tabrix).resolve())
    workdir = pathlib.Path(args.workdir)
    workdir.mkdir(parents=True, exist_ok=True)
    shutil.copy(ALL_COLUMNS, workdir / "Tabrix.ini")

    print(f"machine: {os.cpu_count()} cores, {os.uname().sysname} {os.uname().release}")
    print(f"{'file':<22}{'size MB':>9}{'wc -l s':>9}{'Tabrix s':>10}{'ratio':>7}"
          f"{'peak MB':>9}{'budget MB':>11}")
    if args.only_crafted:
        print()
        for line in crafted(tabrix, workdir, args.runs, args.crafted_scale):
            print(line)
        return
    if args.only_many_files:
        print()
        for line in many_files(tabrix, workdir, args.runs):
            print(line)
        return

    small = workdir / "small.aux"
    if args.only_compressed:
        make("small", small, args.megabytes)
        print(f"{'compressed':<22}{'size MB':>9}{'tool s':>9}{'Tabrix s':>10}{'ratio':>7}"
              f"{'peak MB':>9}{'budget MB':>11}")
        lines, packed = compressed_forms(tabrix, workdir, args.runs, small)
        for line in lines:
            print(line)
        print()
        for name, reference, dc, tab, peak, budget, limit in packed:
            print(f"{name}: time {tab / dc:.2f} x {reference}, {verdict(tab / dc <= limit)} "
                  f"({limit} x); memory {peak / 2**20:.0f} MB, {verdict(peak <= budget)}")
        for what, ratio in BASELINE_RATIOS:
            print(f"against the baseline, {what}: {ratio:.2f} x, {verdict(ratio <= 1.05)} (no slower)")
        return
    quarter = workdir / "small-quarter.aux"
    large = workdir / "large.aux"
    large80 = workdir / "large-80.aux"
    make("small", small, args.megabytes)
    make("small", quarter, args.megabytes // 4)
    make("large", large, args.megabytes)
    make("large", large80, args.megabytes, molecules=80)

    results = {}
    for name, path, limit in (("many small molecules", small, 1.0),
                              ("few large molecules", large, 0.8),
                              ("80 large molecules", large80, 0.8),
                              ("quarter of the small", quarter, None)):
        wc, tab, peak = compare(tabrix, workdir, path, args.runs, name=name)
        size = path.stat().st_size
        budget = budget_for(largest_block(path))
        results[name] = (wc, tab, peak, budget, limit)
        print(f"{name:<22}{size / 2**20:>9.0f}{wc:>9.3f}{tab:>10.3f}{tab / wc:>7.2f}"
              f"{peak / 2**20:>9.0f}{budget / 2**20:>11.0f}")

    print()
    print(f"{'compressed':<22}{'size MB':>9}{'tool s':>9}{'Tabrix s':>10}{'ratio':>7}"
          f"{'peak MB':>9}{'budget MB':>11}")
    packed_lines, packed_results = ([], []) if args.no_compressed else compressed_forms(
        tabrix, workdir, args.runs, small)
    for line in packed_lines:
        print(line)

    print()
    for name, reference in (("many small molecules", "wc -l"), ("few large molecules", "wc -l"),
                            ("80 large molecules", "wc -l")):
        wc, tab, peak, budget, limit = results[name]
        print(f"{name}: time {tab / wc:.2f} x {reference}, {verdict(tab / wc <= limit)} "
              f"({limit} x); memory {peak / 2**20:.0f} MB, {verdict(peak <= budget)}")
    for name, reference, dc, tab, peak, budget, limit in packed_results:
        print(f"{name}: time {tab / dc:.2f} x {reference}, {verdict(tab / dc <= limit)} "
              f"({limit} x); memory {peak / 2**20:.0f} MB, {verdict(peak <= budget)}")
    growth = results["many small molecules"][1] / results["quarter of the small"][1]
    size_growth = small.stat().st_size / quarter.stat().st_size
    print(f"linear time: {size_growth:.2f} x the bytes took {growth:.2f} x the time, "
          f"{verdict(growth / size_growth <= 1.2)} (at most 1.2 x the bytes' growth)")

    print()
    crafted_lines = crafted(tabrix, workdir, args.runs, args.crafted_scale)
    print()
    for line in crafted_lines:
        print(line)

    print()
    for line in many_files(tabrix, workdir, args.runs):
        print(line)
    print()
    for line in mixed_files(tabrix, workdir, args.runs, small):
        print(line)
    if BASELINE:
        print()
        for what, ratio in BASELINE_RATIOS:
            print(f"against the baseline, {what}: {ratio:.2f} x, {verdict(ratio <= 1.05)} (no slower)")

    if args.huge:
        print()
        for gigabytes, address_space in ((5, None), (3, 1000000 * 1024)):
            huge = workdir / f"huge-{gigabytes}.aux"
            with open(huge, "wb") as out:
                for _ in range(gigabytes * 1024 // args.megabytes):
                    with open(small, "rb") as part:
                        shutil.copyfileobj(part, out, 1 << 24)
            warm(huge)
            seconds, peak = run([tabrix, huge.name], workdir, address_space)
            rows, molecules = rows_and_molecules(workdir / f"huge-{gigabytes}.mgx", huge)
            limit = f" under ulimit -v {address_space // 1024}" if address_space else ""
            print(f"{huge.stat().st_size / 2**30:.2f} GiB{limit}: {seconds:.2f} s, "
                  f"peak {peak / 2**20:.0f} MB, {rows} rows for {molecules} molecules: "
                  f"{'correct' if rows == molecules else 'WRONG'}")
            huge.unlink()


if __name__ == "__main__":
    main()
