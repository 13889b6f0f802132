#!/usr/bin/env python3
"""Builds large aux files from the real aux files of the test data.

  small: many small molecules, the real molecule blocks one after the other
         with numbered titles and the digits of their numbers shuffled, as a
         screening campaign writes them;
  large: a few large molecules whose blocks are dominated by long number
         blocks (eigenvectors, density matrices), as a protein gives
         (--molecules sets how many: 4 blocks of a quarter each, or 80 of
         13 MB in a 1 GB file).

Crafted shapes, which no calculation writes but a careless or hostile user
may give; each must convert in time linear in its size:

  huge-counts: every small block announces 999999999 orbital energies and
         occupancies and supplies 20 of each;
  words: blocks whose only value line is a megabyte of words;
  one-block: a single block of numbers under two huge counts.

The output is deterministic: the same size gives the same bytes.
"""
import argparse
import pathlib
import random

HERE = pathlib.Path(__file__).resolve().parent
FIXTURES = HERE.parent / "tests" / "data" / "fixtures"
MARKER = b" START OF KYRAL FILE"
# The fixtures the files are made of: jobs that ran to their plain end, one
# a block, so that a run warns of none and the files stay those that the
# figures of the README were measured on.
BENCH_FIXTURES = [
    "ci_excited_propynal.aux", "closed_shell_propanal.aux", "cosmo_ethylamine.aux",
    "ion_methylammonium.aux", "multi_three_jobs.aux", "older_method_mndo_butanone.aux",
    "pka_butanoic_acid.aux", "symmetric_allene.aux", "uhf_hydroxymethyl_radical.aux",
]


def bench_fixtures():
    return [FIXTURES / name for name in BENCH_FIXTURES]


def molecule_blocks():
    """Every molecule block of the fixtures, without the program header."""
    blocks = []
    for path in bench_fixtures():
        lines = path.read_bytes().split(b"\n")
        current = None
        for line in lines:
            if line.startswith(MARKER):
                if current:
                    blocks.append(current)
                current = [line]
            elif current is not None and not line.startswith(b" END OF KYRAL PROGRAM"):
                current.append(line)
        if current:
            blocks.append(current)
    return blocks


def numbered(block, number):
    out = []
    for line in block:
        if line.startswith(b" TITLE="):
            line = b' TITLE="molecule %d"' % number
        out.append(line)
    return b"\n".join(out) + b"\n"


def is_key_line(line):
    return line[1:2].isupper()


def variants(block, count, random_source):
    """The block with the digits of its lines of numbers changed, count ways:
    real results differ in their numbers, and a file of copies of a few
    blocks would compress far better than any real one."""
    out = []
    for _ in range(count):
        digits = list(b"0123456789")
        random_source.shuffle(digits)
        table = bytes.maketrans(b"0123456789", bytes(digits))
        out.append([line if is_key_line(line) else line.translate(table) for line in block])
    return out


def write_small(path, size, kinds=128):
    random_source = random.Random(2026)
    blocks = [variants(block, kinds, random_source) for block in molecule_blocks()]
    written = 0
    number = 0
    with open(path, "wb") as out:
        out.write(b" START OF KYRAL PROGRAM\n")
        while written < size:
            number += 1
            block = blocks[number % len(blocks)][(number // len(blocks)) % kinds]
            data = numbered(block, number)
            out.write(data)
            written += len(data)
        out.write(b" END OF KYRAL PROGRAM\n")
    return number


def number_lines(random_source, count, per_line):
    lines = []
    for start in range(0, count, per_line):
        values = [random_source.uniform(-1.0, 1.0) for _ in range(min(per_line, count - start))]
        lines.append(b"".join(b"%9.4f" % v for v in values))
    return lines


def write_large(path, size, molecules=4, orbitals=4000):
    random_source = random.Random(4711)
    # One reusable chunk of number lines; an eigenvector block repeats it to
    # the length that makes the molecule a quarter of the file.
    chunk = number_lines(random_source, 100000, 10)
    template = molecule_blocks()[0]
    per_molecule = size // molecules
    energies = sorted(random_source.uniform(-40.0, 10.0) for _ in range(orbitals))
    occupancies = [2.0] * (orbitals // 2) + [0.0] * (orbitals - orbitals // 2)
    with open(path, "wb") as out:
        out.write(b" START OF KYRAL PROGRAM\n")
        for number in range(1, molecules + 1):
            replaced = False
            for line in template:
                if is_key_line(line):
                    replaced = False
                elif replaced:
                    continue  # a value line of a block written anew
                if line.startswith(b" TITLE="):
                    out.write(b' TITLE="protein %d"\n' % number)
                elif line.startswith(b" EIGENVECTORS["):
                    out.write(b" EIGENVECTORS[%08d]=\n" % (orbitals * orbitals))
                    written = 0
                    i = 0
                    while written < per_molecule:
                        line_bytes = chunk[i % len(chunk)] + b"\n"
                        out.write(line_bytes)
                        written += len(line_bytes)
                        i += 1
                    replaced = True
                elif line.startswith(b" EIGENVALUES["):
                    out.write(b" EIGENVALUES[%05d]=\n" % orbitals)
                    for start in range(0, orbitals, 10):
                        out.write(b"".join(b"%9.3f" % e for e in energies[start:start + 10]) + b"\n")
                    replaced = True
                elif line.startswith(b" MOLECULAR_ORBITAL_OCCUPANCIES["):
                    out.write(b" MOLECULAR_ORBITAL_OCCUPANCIES[%05d]=\n" % orbitals)
                    for start in range(0, orbitals, 10):
                        values = occupancies[start:start + 10]
                        out.write(b" " + b" ".join(b"%6.4f" % o for o in values) + b"\n")
                    replaced = True
                else:
                    out.write(line + b"\n")
        out.write(b" END OF KYRAL PROGRAM\n")
    return molecules


def write_huge_counts(path, size):
    block = (b" START OF KYRAL FILE\n TITLE=\"huge count %d\"\n"
             b" EIGENVALUES[999999999]=\n" +
             b"".join(b"%9.3f" % (-20.0 + i) for i in range(10)) + b"\n" +
             b"".join(b"%9.3f" % (-10.0 + i) for i in range(10)) + b"\n"
             b" MOLECULAR_ORBITAL_OCCUPANCIES[999999999]=\n" +
             b" 2.0000" * 10 + b"\n" + b" 0.0000" * 10 + b"\n")
    written = 0
    number = 0
    with open(path, "wb") as out:
        while written < size:
            number += 1
            data = block % number
            out.write(data)
            written += len(data)
    return number


def write_words(path, size, line_bytes=1 << 20):
    words = b"word " * (line_bytes // 5)
    written = 0
    number = 0
    with open(path, "wb") as out:
        while written < size:
            number += 1
            data = (b" START OF KYRAL FILE\n TITLE=\"words %d\"\n EIGENVALUES[000020]=\n" % number +
                    words + b"-1.5\n MOLECULAR_ORBITAL_OCCUPANCIES[000020]=\n" + words + b"2\n")
            out.write(data)
            written += len(data)
    return number


def write_one_block(path, size):
    line = b" 2.0000" * 10 + b"\n"
    with open(path, "wb") as out:
        out.write(b" START OF KYRAL FILE\n TITLE=\"one block\"\n"
                  b" MOLECULAR_ORBITAL_OCCUPANCIES[999999999]=\n"
                  b" EIGENVALUES[999999999]=\n")
        out.write(line * (size // len(line)))
    return 1


WRITERS = {
    "small": write_small,
    "large": write_large,
    "huge-counts": write_huge_counts,
    "words": write_words,
    "one-block": write_one_block,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("kind", choices=sorted(WRITERS))
    parser.add_argument("path")
    parser.add_argument("--megabytes", type=int, default=1024)
    parser.add_argument("--molecules", type=int, default=4, help="for large: how many blocks")
    args = parser.parse_args()
    size = args.megabytes * 1024 * 1024
    if args.kind == "large":
        count = write_large(args.path, size, molecules=args.molecules)
    else:
        count = WRITERS[args.kind](args.path, size)
    print(f"{args.path}: {pathlib.Path(args.path).stat().st_size} bytes, {count} molecules")


if __name__ == "__main__":
    main()
