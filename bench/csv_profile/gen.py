#!/usr/bin/env python3
"""Writes the benchmark's deterministic CSV: 2,000,000 rows of 8 columns.

With --few every column draws from a few hundred values at most, for the
memory check on a file whose columns hold few distinct values. With
--columns N the file is N columns wide instead (a sensor matrix: integer,
decimal and text cells in turn), for the per-column memory checks.
"""
import random
import sys

FIRST = ["Ann", "Bob", "Cyril", "Dana", "Emil", "Fatima", "Gustav", "Hanna", "Ivan", "Julia",
         "Karim", "Lena", "Mateo", "Nora", "Oskar", "Paula", "Quinn", "Rosa", "Samir", "Tara"]
LAST = ["Berg", "Costa", "Dahl", "Evans", "Fischer", "Garcia", "Horvat", "Ito", "Jensen", "Kowalski",
        "Larsen", "Moreau", "Novak", "Olsen", "Petrov", "Quist", "Rossi", "Silva", "Tanaka", "Weber"]
CITIES = ["Amsterdam", "Berlin", "Copenhagen", "Dublin", "Lisbon", "Madrid", "Oslo", "Vienna"]


def wide(path, rows, columns):
    rng = random.Random(20240602)
    with open(path, "w", newline="") as f:
        f.write(",".join(f"s{c}" for c in range(columns)) + "\n")
        for _ in range(rows):
            cells = []
            for c in range(columns):
                kind = c % 3
                if kind == 0:
                    cells.append(str(rng.randrange(0, 1000)))
                elif kind == 1:
                    cells.append(f"{rng.random() * 10:.2f}")
                else:
                    cells.append(rng.choice(CITIES))
            f.write(",".join(cells) + "\n")


def main():
    argv = sys.argv[1:]
    columns = 0
    if "--columns" in argv:
        at = argv.index("--columns")
        columns = int(argv[at + 1])
        del argv[at:at + 2]
    args = [a for a in argv if a != "--few"]
    few = "--few" in argv
    path, rows = args[0], int(args[1]) if len(args) > 1 else 2_000_000
    if columns:
        wide(path, rows, columns)
        return
    rng = random.Random(20240601)
    with open(path, "w", newline="") as f:
        f.write("id,name,email,amount,signup_date,active,city,score\n")
        out = []
        for i in range(1, rows + 1):
            first, last = rng.choice(FIRST), rng.choice(LAST)
            amount = rng.randrange(0, 1_000_000) / 100
            key = i
            if few:
                amount = rng.randrange(0, 500) / 4
                key = 1 + rng.randrange(0, 500)
            day = 1 + rng.randrange(0, 28)
            month = 1 + rng.randrange(0, 12)
            year = 2015 + rng.randrange(0, 10)
            score = (rng.randrange(0, 400) / 4) if few else rng.random() * 100
            out.append(f"{key},{first} {last},{first.lower()}{key}@shop.io,"
                       f"{amount:.2f},{year:04d}-{month:02d}-{day:02d},"
                       f"{'true' if rng.random() < 0.5 else 'false'},{rng.choice(CITIES)},"
                       f"{score:.3f}\n")
            if len(out) == 100_000:
                f.write("".join(out))
                out.clear()
        f.write("".join(out))


if __name__ == "__main__":
    main()
