#!/usr/bin/env python3
"""Builds large aux files from the real aux files of the test data.

  small: many small molecules, the real molecule blocks one after the other
         with numbered titles, as a screening campaign writes them;
  large: a few large molecules whose blocks are dominated by long number
         blocks (eigenvectors, density matrices), as a protein gives.

The output is deterministic: the same size gives the same bytes.
"""
import argparse
import pathlib
import random

HERE = pathlib.Path(__file__).resolve().parent
FIXTURES = HERE.parent / "tests" / "data" / "fixtures"
MARKER = b" START OF KYRAL FILE"


def molecule_blocks():
    """Every molecule block of the fixtures, without the program header."""
    blocks = []
    for path in sorted(FIXTURES.glob("*.aux")):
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


def write_small(path, size):
    blocks = molecule_blocks()
    written = 0
    number = 0
    with open(path, "wb") as out:
        out.write(b" START OF KYRAL PROGRAM\n")
        while written < size:
            number += 1
            data = numbered(blocks[number % len(blocks)], number)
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


def is_key_line(line):
    return line[1:2].isupper()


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


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("kind", choices=["small", "large"])
    parser.add_argument("path")
    parser.add_argument("--megabytes", type=int, default=1024)
    args = parser.parse_args()
    size = args.megabytes * 1024 * 1024
    count = write_small(args.path, size) if args.kind == "small" else write_large(args.path, size)
    print(f"{args.path}: {pathlib.Path(args.path).stat().st_size} bytes, {count} molecules")


if __name__ == "__main__":
    main()
